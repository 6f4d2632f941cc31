// The memorisation form: a range of ayat, how often each ayah is repeated and
// how many rounds the range is heard, with the running plan's progress and
// its stop button.
import { Repeat, Square } from "lucide-preact";
import { useEffect, useId, useRef, useState } from "preact/hooks";
import type { Catalogue } from "../../i18n/catalogues/types";
import { useLanguage } from "../../i18n/context";
import { PER_AYAH_CHOICES, ROUND_CHOICES, type Plan, type Progress, type Rounds } from "../../player/plan";
import { ayatIn, SURAH_COUNT, type Ref } from "../../quran/positions";
import type { Surah } from "../../quran/surahs";
import { Button } from "../../ui/Button";
import { Sheet } from "../../ui/Sheet";

/** The form's values; they outlive the sheet for as long as the reader is shown. */
export type MemoriseForm = Plan;

/** From the reading anchor to four ayat further in its surah, each ayah thrice, endlessly. */
export function seedForm(anchor: Ref): MemoriseForm {
  return {
    from: { surah: anchor.surah, ayah: anchor.ayah },
    to: { surah: anchor.surah, ayah: Math.min(anchor.ayah + 4, ayatIn(anchor.surah)) },
    perAyah: 3,
    rounds: "endless",
  };
}

/** The form's state, seeded from the anchor the reader had when it appeared. */
export function useMemoriseForm(anchor: Ref): [MemoriseForm, (form: MemoriseForm) => void] {
  const [form, setForm] = useState(() => seedForm(anchor));
  return [form, setForm];
}

/** Keeps the digits of typed text, no more of them than `max`. */
export function ayahDigits(raw: string, max: number): string {
  return raw.replace(/[^0-9]/g, "").slice(0, max);
}

/** The ayah a field's text stands for, or null unless a whole number 1..count. */
export function takenAyah(text: string, count: number): number | null {
  if (!/^[0-9]+$/.test(text)) return null;
  const n = Number(text);
  return n >= 1 && n <= count ? n : null;
}

/** "ayah 1/2 · repeat 2/2 · round 2/2", or the ayah alone for a plain play. */
export function progressText(t: Catalogue, plan: Plan, progress: Progress, plain: boolean): string {
  const ayah = t.repeat.ayahProgress(progress.index, progress.length);
  if (plain) return ayah;
  const rounds = plan.rounds === "endless" ? null : plan.rounds;
  return `${ayah} · ${t.repeat.playProgress(progress.play, plan.perAyah)} · ${t.repeat.roundProgress(progress.round, rounds)}`;
}

const FIELD = "min-h-10 rounded-lg border bg-surface px-3 text-ink";

export interface MemoriseSheetProps {
  open: boolean;
  onClose: () => void;
  surahs: readonly Surah[];
  form: MemoriseForm;
  onForm: (form: MemoriseForm) => void;
  /** The running plan, or null. */
  plan: Plan | null;
  progress: Progress | null;
  onStart: (plan: Plan) => void;
  onStop: () => void;
}

export function MemoriseSheet({ open, onClose, surahs, form, onForm, plan, progress, onStart, onStop }: MemoriseSheetProps) {
  const { t } = useLanguage();
  const perAyahId = useId();
  const roundsId = useId();
  const submit = (e: Event) => {
    e.preventDefault();
    // A running plan is stopped first; its form only offers the stop button.
    if (!plan) onStart(form);
  };
  return (
    <Sheet open={open} title={t.reader.repeat} onClose={onClose}>
      <form class="flex flex-col gap-4" noValidate onSubmit={submit}>
        <RangeRow label={t.repeat.from} surahs={surahs} value={form.from} onValue={(from) => onForm({ ...form, from })} />
        <RangeRow label={t.repeat.to} surahs={surahs} value={form.to} onValue={(to) => onForm({ ...form, to })} />
        <div class="flex flex-wrap items-center justify-between gap-x-3 gap-y-1">
          <label for={perAyahId} class="font-medium">
            {t.repeat.perAyah}
          </label>
          <select
            id={perAyahId}
            value={String(form.perAyah)}
            onChange={(e) => onForm({ ...form, perAyah: Number(e.currentTarget.value) })}
            class={`${FIELD} border-line-strong`}
          >
            {PER_AYAH_CHOICES.map((n) => (
              <option key={n} value={String(n)}>
                {t.repeat.times(n)}
              </option>
            ))}
          </select>
        </div>
        <div class="flex flex-wrap items-center justify-between gap-x-3 gap-y-1">
          <label for={roundsId} class="font-medium">
            {t.repeat.rounds}
          </label>
          <select
            id={roundsId}
            value={String(form.rounds)}
            onChange={(e) => {
              const v = e.currentTarget.value;
              const rounds: Rounds = v === "endless" ? "endless" : Number(v);
              onForm({ ...form, rounds });
            }}
            class={`${FIELD} border-line-strong`}
          >
            {ROUND_CHOICES.map((n) => (
              <option key={n} value={String(n)}>
                {t.repeat.times(n)}
              </option>
            ))}
            <option value="endless">{t.repeat.endless}</option>
          </select>
        </div>
        <div class="flex flex-wrap items-center gap-3">
          {plan ? (
            <Button tone="secondary" onClick={onStop}>
              <Square size={16} aria-hidden="true" />
              {t.repeat.stop}
            </Button>
          ) : (
            <Button tone="primary" type="submit">
              <Repeat size={18} aria-hidden="true" />
              {t.repeat.start}
            </Button>
          )}
          {plan && progress && <span class="text-sm text-muted tabular-nums">{progressText(t, plan, progress, false)}</span>}
        </div>
        <p class="text-sm text-muted">{t.repeat.help}</p>
      </form>
    </Sheet>
  );
}

interface RangeRowProps {
  label: string;
  surahs: readonly Surah[];
  value: Ref;
  onValue: (ref: Ref) => void;
}

function RangeRow({ label, surahs, value, onValue }: RangeRowProps) {
  const { t, num } = useLanguage();
  const labelId = useId();
  const count = ayatIn(value.surah);
  return (
    <div role="group" class="flex flex-col gap-1.5" aria-labelledby={labelId}>
      <span id={labelId} class="font-medium">
        {label}
      </span>
      <div class="flex items-center gap-2">
        <select
          aria-label={t.repeat.surahOf(label)}
          value={String(value.surah)}
          onChange={(e) => onValue({ surah: Number(e.currentTarget.value), ayah: 1 })}
          class={`${FIELD} min-w-0 flex-1 border-line-strong`}
        >
          {Array.from({ length: SURAH_COUNT }, (_, i) => i + 1).map((n) => {
            const name = surahs.find((s) => s.n === n)?.name_translit;
            return (
              <option key={n} value={String(n)}>
                {name ? `${num(n)}. ${name}` : num(n)}
              </option>
            );
          })}
        </select>
        <AyahField label={label} count={count} value={value.ayah} onValue={(ayah) => onValue({ surah: value.surah, ayah })} />
      </div>
    </div>
  );
}

interface AyahFieldProps {
  label: string;
  count: number;
  /** The ayah last taken. */
  value: number;
  onValue: (ayah: number) => void;
}

/**
 * Digits only, no more than the count has; a number within 1..count is taken
 * as it is typed, anything else marks the field until it is left, which
 * brings back the last taken ayah.
 */
export function AyahField({ label, count, value, onValue }: AyahFieldProps) {
  const { t, num } = useLanguage();
  // The text being typed; null shows the taken ayah.
  const [draft, setDraft] = useState<string | null>(null);
  // The ayah this field last handed on: a value from elsewhere (a new surah) replaces the text.
  const own = useRef({ value, count });
  useEffect(() => {
    if (value !== own.current.value || count !== own.current.count) setDraft(null);
    own.current = { value, count };
  }, [value, count]);
  const focusedNow = useRef(false);
  const max = String(count).length;
  const text = draft ?? String(value);
  const invalid = draft !== null && takenAyah(draft, count) === null;
  const range = t.repeat.ayahRange(count);
  return (
    <span class="flex shrink-0 items-center gap-1.5">
      <input
        type="text"
        inputMode="numeric"
        autoComplete="off"
        maxLength={max}
        value={text}
        placeholder={`1–${num(count)}`}
        title={range}
        aria-label={`${t.repeat.ayahOf(label)} (${range})`}
        aria-invalid={invalid ? "true" : undefined}
        onFocus={(e) => {
          e.currentTarget.select();
          focusedNow.current = true;
        }}
        // The click that focused the field would put the caret in place of the selection.
        onMouseUp={(e) => {
          if (focusedNow.current) e.preventDefault();
          focusedNow.current = false;
        }}
        onInput={(e) => {
          const el = e.currentTarget;
          const digits = ayahDigits(el.value, max);
          // What was dropped must leave the field at once, even when the state does not change.
          if (el.value !== digits) el.value = digits;
          const taken = takenAyah(digits, count);
          setDraft(digits);
          if (taken !== null && taken !== value) {
            own.current = { value: taken, count };
            onValue(taken);
          }
        }}
        onBlur={() => {
          focusedNow.current = false;
          setDraft(null);
        }}
        class={`${FIELD} w-[4.5rem] text-center tabular-nums ${invalid ? "border-danger text-danger" : "border-line-strong"}`}
      />
      <span aria-hidden="true" class={`text-sm tabular-nums ${invalid ? "text-danger" : "text-muted"}`}>
        / {num(count)}
      </span>
    </span>
  );
}
