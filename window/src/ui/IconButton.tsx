// Round icon button; its label is both its accessible name and its tooltip.
import type { ButtonHTMLAttributes, ComponentChildren } from "preact";

export type IconButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "class" | "label"> & {
  label: string;
  /** Filled in the action colour. */
  active?: boolean;
  /** Drawn in the soft action colour (a chosen tool or tab). */
  soft?: boolean;
  class?: string;
  children: ComponentChildren;
};

export function IconButton({ label, active = false, soft = false, class: extra = "", type = "button", children, ...rest }: IconButtonProps) {
  const look = active
    ? "bg-action text-on-action hover:brightness-110"
    : soft
      ? "bg-action-soft text-action hover:brightness-95"
      : "text-ink hover:bg-sunken";
  return (
    <button
      type={type}
      aria-label={label}
      title={label}
      {...rest}
      class={`inline-flex size-10 shrink-0 items-center justify-center rounded-full transition disabled:pointer-events-none disabled:opacity-50 ${look} ${extra}`}
    >
      {children}
    </button>
  );
}
