// Text button in one of four tones.
import type { ButtonHTMLAttributes, ComponentChildren } from "preact";

export type Tone = "primary" | "secondary" | "ghost" | "danger";

const TONES: Record<Tone, string> = {
  primary: "bg-action text-on-action border border-action hover:brightness-110",
  secondary: "border border-line-strong bg-surface text-ink hover:bg-sunken",
  ghost: "border border-transparent text-ink hover:bg-sunken",
  danger: "border border-danger bg-surface text-danger hover:bg-sunken",
};

export type ButtonProps = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "class"> & {
  tone?: Tone;
  class?: string;
  children?: ComponentChildren;
};

export function Button({ tone = "secondary", class: extra = "", type = "button", children, ...rest }: ButtonProps) {
  return (
    <button
      type={type}
      {...rest}
      class={`inline-flex min-h-10 items-center justify-center gap-2 rounded-lg px-4 font-medium transition disabled:pointer-events-none disabled:opacity-50 ${TONES[tone]} ${extra}`}
    >
      {children}
    </button>
  );
}
