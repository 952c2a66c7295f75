// The report catalogue: the reports the user may run, in their sections, each opening its sheet.
import { Link } from "@tanstack/react-router";
import { ChevronLeft } from "lucide-react";
import { usePermission } from "../../lib/session";
import { visible_sections } from "./catalog";

export function ReportCatalog() {
  const can = usePermission();
  const sections = visible_sections((key) => can(key));
  return (
    <div className="page">
      <header className="page__head">
        <div>
          <h1>التقارير</h1>
          <p>كل التقارير تُحسب من دفتر القيود نفسه، فأرقامها تتطابق دائماً. تُطبع على A4 وتُصدَّر إلى Excel.</p>
        </div>
      </header>
      <div className="reports">
        {sections.map((section) => (
          <section key={section.title}>
            <h2 className="section-title">{section.title}</h2>
            <ul className="reports__list">
              {section.items.map((item) => (
                <li key={item.kind}>
                  <Link className="report" to="/reports/$kind" params={{ kind: item.kind }}>
                    <span>
                      <b>{item.name}</b>
                      <small>{item.text}</small>
                    </span>
                    <ChevronLeft className="report__go" aria-hidden="true" />
                  </Link>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </div>
  );
}
