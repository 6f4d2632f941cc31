// A horizontal progress bar with its value for assistive technology.
export interface ProgressBarProps {
  /** Whole percent, 0 to 100. */
  value: number;
  label: string;
  valueText: string;
  tone: "action" | "waiting" | "partial";
  /** 0.5rem high instead of the thin bar of a list row. */
  thick?: boolean;
}

const FILL = {
  action: "bg-action",
  waiting: "bg-partial animate-pulse",
  partial: "bg-partial",
} as const;

export function ProgressBar({ value, label, valueText, tone, thick = false }: ProgressBarProps) {
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={value}
      aria-valuetext={valueText}
      // While waiting the track is tinted too, so the state shows even at 0 %.
      class={`w-full overflow-hidden rounded-full ${tone === "waiting" ? "bg-partial/20" : "bg-sunken"} ${thick ? "h-2" : "h-1"}`}
    >
      <div class={`h-full rounded-full transition-[width] duration-300 ${FILL[tone]}`} style={{ width: `${value}%` }} />
    </div>
  );
}
