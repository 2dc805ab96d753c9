// The stores the home screen shows, restored as soon as theme and language
// are in. Every other store waits until the first screen is up
// (restoreRemainingStores in storeList.ts): their code and their reads are
// nothing the first screen needs, and the page is busiest just then.
import type { PersistedStore, RestoredFlag } from '../platform/storage/persistedStore';
import { useAccessConfigStore } from '../platform/accessConfigStore';
import { useCatalogVisitStore } from '../content/catalogVisitStore';
import { useTrainingProgressStore } from '../training/trainingProgressStore';
import { useUserBooksStore } from '../workbench/userBooksStore';
import { restoreAll, restoreBootStores } from './bootStores';

/** The continue-reading card, the review count, the personal books and the share address. */
export const FIRST_SCREEN_STORES = [
  useCatalogVisitStore,
  useTrainingProgressStore,
  useUserBooksStore,
  useAccessConfigStore,
] as unknown as readonly PersistedStore<RestoredFlag>[];

/** Theme and language first and alone, then the home screen's stores together; never rejects. */
export async function restoreFirstScreenStores(): Promise<void> {
  await restoreBootStores();
  await restoreAll(FIRST_SCREEN_STORES);
}
