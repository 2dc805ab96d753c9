import '../web/frame/global.css';
import { RootLayout } from '../web/frame/RootLayout';

export default function Layout() {
  return <RootLayout />;
}
