// What a tab opened without the bridge key shows instead of the page: the served page learns its
// key from the address the program printed at start, so this tab calls nothing and says where to go.
import { GateBrand, TAG_LINE } from "../features/gate/GateFrame";

export function OpenPrintedAddress() {
  return (
    <div className="gate">
      <main className="gate__stage">
        <GateBrand />
        <p className="gate__tag">{TAG_LINE}</p>
        <section className="gate__card">
          <h1>افتح العنوان الذي طبعه البرنامج</h1>
          <p className="muted">
            هذه الصفحة لا تحمل مفتاح الاتصال بالبرنامج، فلا يمكنها العمل. افتح العنوان الذي طبعه البرنامج عند تشغيله
            كاملاً، بما فيه الجزء الذي يبدأ بـ <bdi dir="ltr">#key=</bdi>.
          </p>
        </section>
      </main>
    </div>
  );
}
