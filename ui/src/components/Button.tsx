// The page's button: four variants, three sizes, an optional icon and a busy state with a spinner.
import type { ButtonHTMLAttributes, ReactNode } from "react";
import { LoaderCircle } from "lucide-react";
import { join_classes } from "../lib/format";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger";
export type ButtonSize = "sm" | "md" | "lg";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  block?: boolean;
  busy?: boolean;
  icon?: ReactNode;
  /** Drawn after the label (the wizard's buttons); the busy spinner then takes its place. */
  iconAfter?: ReactNode;
}

export function Button({
  variant = "secondary", size = "md", block, busy, icon, iconAfter, disabled, className, type, children, ...rest
}: ButtonProps) {
  const spinner = <LoaderCircle className="zv-spin" aria-hidden="true" />;
  return (
    <button
      {...rest}
      type={type ?? "button"}
      disabled={disabled || busy}
      aria-busy={busy ? "true" : undefined}
      className={join_classes(
        "zv-btn",
        `zv-btn--${variant}`,
        size !== "md" && `zv-btn--${size}`,
        block && "zv-btn--block",
        className,
      )}
    >
      {busy && !iconAfter ? spinner : icon}
      {children}
      {busy && iconAfter ? spinner : iconAfter}
    </button>
  );
}
