import { Redirect } from 'expo-router';

// A developer route kept for old links: it only leads home.
export default function DevRoute() {
  return <Redirect href="/" />;
}
