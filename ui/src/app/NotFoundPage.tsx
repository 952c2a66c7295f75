// The page for an address that names no screen: its title, and the way back to the home screen.
import { Link } from "@tanstack/react-router";
import { MapPinOff } from "lucide-react";
import { EmptyState } from "../components";

export const NOT_FOUND_TITLE = "الصفحة غير موجودة";

export function NotFoundPage({ title }: { title: string }) {
  return (
    <div className="page">
      <header className="page__head">
        <h1>{title}</h1>
      </header>
      <EmptyState
        icon={<MapPinOff aria-hidden="true" />}
        title="لا توجد شاشة بهذا العنوان"
        action={<Link to="/">العودة إلى الرئيسية</Link>}
      />
    </div>
  );
}
