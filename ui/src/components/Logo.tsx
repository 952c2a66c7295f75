// The product's mark drawn in code: a heavy ring left open at its upper left and an m-shaped arch
// whose first stroke passes over the ring, with red folded facets where the strokes cross.
import { useId } from "react";

const STROKE_LIGHT = "#3b3937";
const STROKE_DARK = "#ffffff";
const BRIGHT = "#e53e25";
const DEEP = "#8d291c";

const RING = "M199.4 58.2A242 242 0 1 1 28.2 229.4L134.5 257.8A132 132 0 1 0 227.8 164.5Z";
const ARCH = "M440 534V312A260 260 0 0 1 960 312V534H860V312A160 160 0 0 0 540 312V534ZM650 140H750V534H650Z";
const FACETS: Array<[string, string]> = [
  [BRIGHT, "M440 170L497 222L440 292Z"],
  [DEEP, "M440 292L497 362L440 414Z"],
  [BRIGHT, "M650 152H750L700 206Z"],
  [DEEP, "M650 152L700 206L650 236Z"],
  [DEEP, "M199.4 58.2L227.8 164.5L253.6 50.1Z"],
];

export interface LogoProps {
  tone?: "light" | "dark";
  className?: string;
  /** The accessible name; null makes the image decorative. */
  title?: string | null;
}

export function Logo({ tone = "light", className, title = "زُوفُو" }: LogoProps) {
  const title_id = useId();
  const stroke = tone === "dark" ? STROKE_DARK : STROKE_LIGHT;
  const named = title != null && title !== "";
  return (
    <svg
      className={className}
      viewBox="20 15 947 527"
      xmlns="http://www.w3.org/2000/svg"
      role={named ? "img" : undefined}
      aria-labelledby={named ? title_id : undefined}
      aria-hidden={named ? undefined : "true"}
      focusable="false"
    >
      {named && <title id={title_id}>{title}</title>}
      <path fill={stroke} d={RING} />
      <path fill={stroke} d={ARCH} />
      {FACETS.map(([fill, d]) => (
        <path key={d} fill={fill} d={d} />
      ))}
    </svg>
  );
}
