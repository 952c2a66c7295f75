// One numbered step of the enrolment form: its number and title over its fields.
import type { ReactNode } from "react";

export function Step({ n, title, children }: { n: number; title: string; children: ReactNode }) {
  return (
    <section className="step" aria-label={title}>
      <h2 className="step__title">
        <span className="step__n num">{n}</span>
        {title}
      </h2>
      {children}
    </section>
  );
}
