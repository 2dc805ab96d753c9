import { TabLayout } from '../../web/frame/TabLayout';

export default TabLayout;
