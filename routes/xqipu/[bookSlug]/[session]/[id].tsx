import { XqipuGameRoute } from '../../../../web/reader/XqipuGameRoute';

export default function Screen() {
  return <XqipuGameRoute />;
}
