// The host's network commands: requests the web view's own fetch cannot make
// (no CORS, the host's certificate store), limited by the host's allow list.
import { invoke } from './bridge';
import { HostCommand } from './commands';

/** The body of a GET as bytes (an ArrayBuffer, or the host's array of numbers); rejects with the host's error text. */
export function httpGetBytes(url: string, headers: Record<string, string>): Promise<unknown> {
  return invoke(HostCommand.httpGetBytes, { url, headers });
}
