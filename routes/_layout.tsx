import '../web/platform/global.css';
import { RootLayout } from '../web/shell/RootLayout';

export default function Layout() {
  return <RootLayout />;
}
