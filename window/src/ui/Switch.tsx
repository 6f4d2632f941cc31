// A full-width on/off row: label, optional hint, sliding knob.
import { useId } from "preact/hooks";

export interface SwitchProps {
  label: string;
  hint?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}

export function Switch({ label, hint, checked, onChange, disabled = false }: SwitchProps) {
  const hintId = useId();
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-describedby={hint ? hintId : undefined}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      class="flex w-full items-center justify-between gap-4 rounded-lg px-3 py-2 text-start hover:bg-sunken disabled:opacity-50"
    >
      <span class="flex flex-col">
        <span class="font-medium">{label}</span>
        {hint && (
          <span id={hintId} class="text-sm text-muted">
            {hint}
          </span>
        )}
      </span>
      <span
        aria-hidden="true"
        class={`relative h-6 w-11 shrink-0 rounded-full transition ${checked ? "bg-action" : "bg-line-strong"}`}
      >
        <span
          class={`absolute top-0.5 size-5 rounded-full bg-surface shadow transition-all ${checked ? "start-5.5" : "start-0.5"}`}
        />
      </span>
    </button>
  );
}
