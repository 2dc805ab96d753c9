import { TabLayout } from '../../web/shell/TabLayout';

export default TabLayout;
