// What a tab opened without the bridge key shows instead of the page: the served page learns its
// key from the address the program printed at start, so this tab calls nothing and says where to go.
import { GateLayout } from "../features/gate/GateFrame";

export function OpenPrintedAddress() {
  return (
    <GateLayout title="افتح العنوان الذي طبعه البرنامج">
      <p className="muted">
        هذه الصفحة لا تحمل مفتاح الاتصال بالبرنامج، فلا يمكنها العمل. افتح العنوان الذي طبعه البرنامج عند تشغيله كاملاً،
        بما فيه الجزء الذي يبدأ بـ <bdi dir="ltr">#key=</bdi>.
      </p>
    </GateLayout>
  );
}
