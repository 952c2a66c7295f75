// The page for an unknown route, and for screens not built yet: a title and the
// under-construction empty state.
import { Hammer } from "lucide-react";
import { EmptyState } from "../../components";

export const NOT_FOUND_TITLE = "الصفحة غير موجودة";

export function NotFoundPage({ title }: { title: string }) {
  return (
    <div className="page">
      <header className="page__head">
        <h1>{title}</h1>
      </header>
      <EmptyState icon={<Hammer aria-hidden="true" />} title="هذه الشاشة قيد البناء" text="نبنيها الآن في النموذج التجريبي." />
    </div>
  );
}
