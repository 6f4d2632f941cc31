// A radio group drawn as joined buttons. Arrow keys move the choice, as in a
// native radio group; only the chosen option is in the tab order.
import type { TargetedKeyboardEvent } from "preact";
import { useRef } from "preact/hooks";

export interface SegmentOption<V extends string> {
  value: V;
  label: string;
}

export interface SegmentedProps<V extends string> {
  label: string;
  options: readonly SegmentOption<V>[];
  value: V;
  onChange: (value: V) => void;
  /** Stretch the options over the full width. */
  full?: boolean;
  disabled?: boolean;
}

export function Segmented<V extends string>({ label, options, value, onChange, full = false, disabled = false }: SegmentedProps<V>) {
  const group = useRef<HTMLDivElement>(null);
  const onKeyDown = (e: TargetedKeyboardEvent<HTMLDivElement>) => {
    const forward = ["ArrowRight", "ArrowDown"];
    const back = ["ArrowLeft", "ArrowUp"];
    if (![...forward, ...back].includes(e.key) || options.length === 0) return;
    e.preventDefault();
    const rtl = getComputedStyle(e.currentTarget).direction === "rtl";
    let step = forward.includes(e.key) ? 1 : -1;
    if (rtl && (e.key === "ArrowLeft" || e.key === "ArrowRight")) step = -step;
    const at = Math.max(0, options.findIndex((o) => o.value === value));
    const next = (at + step + options.length) % options.length;
    onChange(options[next].value);
    group.current?.querySelectorAll<HTMLElement>('[role="radio"]')[next]?.focus();
  };
  return (
    <div
      ref={group}
      role="radiogroup"
      aria-label={label}
      aria-disabled={disabled || undefined}
      onKeyDown={disabled ? undefined : onKeyDown}
      class={`${full ? "flex w-full" : "inline-flex"} rounded-lg border border-line-strong bg-sunken p-0.5`}
    >
      {options.map((o) => {
        const on = o.value === value;
        return (
          <button
            key={o.value}
            type="button"
            role="radio"
            aria-checked={on}
            tabIndex={on ? 0 : -1}
            disabled={disabled}
            onClick={() => onChange(o.value)}
            class={`min-h-9 rounded-md px-3 text-sm font-medium transition disabled:opacity-50 ${full ? "flex-1" : ""} ${
              on ? "bg-surface text-ink shadow-sm" : "text-muted hover:text-ink"
            }`}
          >
            {o.label}
          </button>
        );
      })}
    </div>
  );
}
