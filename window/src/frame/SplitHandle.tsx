// The separator between the list pane and the reader: drag it, or move it
// with the arrow keys.
import type { TargetedKeyboardEvent, TargetedPointerEvent } from "preact";
import { useRef } from "preact/hooks";
import { useLanguage } from "../i18n/context";
import { SPLIT_MIN, SPLIT_STEP } from "./layout";

export interface SplitHandleProps {
  width: number;
  max: number;
  /** A new width, before clamping. */
  onWidth: (width: number) => void;
}

function isRtl(element: Element): boolean {
  return getComputedStyle(element).direction === "rtl";
}

export function SplitHandle({ width, max, onWidth }: SplitHandleProps) {
  const { t } = useLanguage();
  const drag = useRef<{ x: number; width: number; sign: number } | null>(null);

  const onPointerDown = (e: TargetedPointerEvent<HTMLDivElement>) => {
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { x: e.clientX, width, sign: isRtl(e.currentTarget) ? -1 : 1 };
  };
  const onPointerMove = (e: TargetedPointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    onWidth(d.width + d.sign * (e.clientX - d.x));
  };
  const end = (e: TargetedPointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    drag.current = null;
    e.currentTarget.releasePointerCapture?.(e.pointerId);
  };
  const onKeyDown = (e: TargetedKeyboardEvent<HTMLDivElement>) => {
    if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
    e.preventDefault();
    const sign = isRtl(e.currentTarget) ? -1 : 1;
    onWidth(width + (e.key === "ArrowRight" ? 1 : -1) * sign * SPLIT_STEP);
  };

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={t.nav.resize}
      aria-valuenow={Math.round(width)}
      aria-valuemin={SPLIT_MIN}
      aria-valuemax={Math.round(max)}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={onKeyDown}
      class="group relative w-1.5 shrink-0 cursor-col-resize touch-none bg-line hover:bg-action focus-visible:bg-action"
    />
  );
}
