// The reading-settings sheet: view, Arabic font and size, translation, tajweed,
// bold, theme, reciter and interface language.
import { BookOpen, List, Minus, Plus } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { useId } from "preact/hooks";
import type { Status } from "../../api/types";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { usePrefs } from "../../prefs/context";
import { FONT_FAMILIES, FONTS, SIZES, type Theme, type View } from "../../prefs/prefs";
import { LanguagePicker } from "../../ui/LanguagePicker";
import { Segmented } from "../../ui/Segmented";
import { Sheet } from "../../ui/Sheet";
import { Switch } from "../../ui/Switch";
import { TajweedLegend } from "../../tajweed/TajweedLegend";
import { usableReciters } from "./reciters";

export interface ReaderSettingsProps {
  open: boolean;
  onClose: () => void;
  status: Status;
  /** The mushaf view is the one shown. */
  mushafView: boolean;
  /** The desktop shows the keyboard shortcuts. */
  desktop?: boolean;
}

/** The source id of the translation of a language, from the status catalogue. */
export function translationSource(status: Status, locale: string): string | null {
  return status.catalogue?.find((c) => c.locale === locale)?.id ?? null;
}

export function ReaderSettings({ open, onClose, status, mushafView, desktop = true }: ReaderSettingsProps) {
  const { t, locale, num } = useLanguage();
  const { prefs, set } = usePrefs();
  const reciterId = useId();
  const sizeId = useId();
  const reciters = usableReciters(status);
  const sourceId = translationSource(status, locale);
  const sourceName = sourceId ? lookup(t.sources, sourceId)?.name : undefined;
  const sizeAt = SIZES.indexOf(prefs.size);
  const step = (d: number) => {
    const next = SIZES[sizeAt + d];
    if (next !== undefined) set("size", next);
  };
  const chosenReciter = reciters.some((r) => r.id === prefs.reciter) ? prefs.reciter : "";

  return (
    <Sheet open={open} title={t.settings.title} onClose={onClose}>
      <div class="flex flex-col gap-5">
        {status.mushaf && (
          <section class="flex flex-col gap-2">
            <h3 class="text-sm font-semibold text-muted">{t.settings.viewTitle}</h3>
            <ViewControl label={t.settings.view} value={prefs.view} onChange={(v) => set("view", v)} />
            <p class="text-sm text-muted">{t.settings.viewHint}</p>
          </section>
        )}
        {!mushafView && (
          <section class="flex flex-col gap-3">
            <h3 class="text-sm font-semibold text-muted">{t.settings.font}</h3>
            <div role="radiogroup" aria-label={t.settings.font} class="grid grid-cols-3 gap-2">
              {FONTS.map((f) => {
                const on = prefs.font === f;
                return (
                  <button
                    key={f}
                    type="button"
                    role="radio"
                    aria-checked={on}
                    aria-label={FONT_FAMILIES[f]}
                    onClick={() => set("font", f)}
                    class={`flex flex-col items-center gap-1 rounded-xl border px-2 py-2 transition ${
                      on ? "border-action bg-action-soft" : "border-line hover:bg-sunken"
                    }`}
                  >
                    <span lang="ar" dir="rtl" aria-hidden="true" class="text-[1.125rem] leading-loose" style={{ fontFamily: `"${FONT_FAMILIES[f]}", serif` }}>
                      بسم
                    </span>
                    <span class="text-xs text-muted">{FONT_FAMILIES[f]}</span>
                  </button>
                );
              })}
            </div>
            <div class="flex items-center justify-between gap-3 px-1">
              <span id={sizeId} class="font-medium">
                {t.settings.size}
              </span>
              <div role="group" aria-labelledby={sizeId} class="flex items-center gap-2">
                <button
                  type="button"
                  aria-label={t.settings.smaller}
                  title={t.settings.smaller}
                  disabled={sizeAt <= 0}
                  onClick={() => step(-1)}
                  class="inline-flex size-9 items-center justify-center rounded-full border border-line-strong hover:bg-sunken disabled:opacity-40"
                >
                  <Minus size={16} aria-hidden="true" />
                </button>
                <output aria-live="polite" class="w-10 text-center tabular-nums">
                  {num(prefs.size)}
                </output>
                <button
                  type="button"
                  aria-label={t.settings.larger}
                  title={t.settings.larger}
                  disabled={sizeAt >= SIZES.length - 1}
                  onClick={() => step(1)}
                  class="inline-flex size-9 items-center justify-center rounded-full border border-line-strong hover:bg-sunken disabled:opacity-40"
                >
                  <Plus size={16} aria-hidden="true" />
                </button>
              </div>
            </div>
          </section>
        )}
        <section class="-mx-3 flex flex-col gap-1">
          {status.translation && (
            <Switch
              label={t.settings.translation}
              hint={mushafView ? t.settings.mushafTranslation : sourceName}
              checked={mushafView ? prefs.mushafTranslation : prefs.translation}
              onChange={(on) => set(mushafView ? "mushafTranslation" : "translation", on)}
            />
          )}
          <Switch label={t.settings.tajweed} checked={prefs.tajweed} onChange={(on) => set("tajweed", on)} />
          {prefs.tajweed && (
            <div class="px-3 pb-2">
              <TajweedLegend />
            </div>
          )}
          <Switch label={t.settings.bold} checked={prefs.bold} onChange={(on) => set("bold", on)} />
        </section>
        <div class="flex flex-wrap items-center justify-between gap-3">
          <span class="font-medium">{t.settings.theme}</span>
          <Segmented<Theme>
            label={t.settings.theme}
            value={prefs.theme}
            onChange={(v) => set("theme", v)}
            options={[
              { value: "system", label: t.settings.themeSystem },
              { value: "light", label: t.settings.themeLight },
              { value: "dark", label: t.settings.themeDark },
            ]}
          />
        </div>
        {reciters.length > 0 ? (
          <div class="flex flex-wrap items-center justify-between gap-3">
            <label for={reciterId} class="font-medium">
              {t.settings.reciter}
            </label>
            <select
              id={reciterId}
              value={chosenReciter}
              onChange={(e) => set("reciter", e.currentTarget.value)}
              class="min-h-10 max-w-full rounded-lg border border-line-strong bg-surface px-3 text-ink"
            >
              <option value="">{t.settings.noReciter}</option>
              {reciters.map((r) => (
                <option key={r.id} value={r.id}>
                  {`${r.name} · ${r.bitrate} kbps${r.installed ? "" : ` (${t.settings.partial})`}`}
                </option>
              ))}
            </select>
          </div>
        ) : (
          <p class="text-sm text-muted">{t.settings.noReciters}</p>
        )}
        <LanguagePicker />
        {desktop && <p class="text-sm text-muted">{t.settings.shortcuts}</p>}
      </div>
    </Sheet>
  );
}

/** The ayat/mushaf choice drawn with an icon in each option. */
function ViewControl({ label, value, onChange }: { label: string; value: View; onChange: (v: View) => void }) {
  const { t } = useLanguage();
  const options: { value: View; label: string; icon: ComponentChildren }[] = [
    { value: "ayat", label: t.settings.viewAyat, icon: <List size={16} aria-hidden="true" /> },
    { value: "mushaf", label: t.settings.viewMushaf, icon: <BookOpen size={16} aria-hidden="true" /> },
  ];
  return (
    <div role="radiogroup" aria-label={label} class="flex w-full rounded-lg border border-line-strong bg-sunken p-0.5">
      {options.map((o) => {
        const on = o.value === value;
        return (
          <button
            key={o.value}
            type="button"
            role="radio"
            aria-checked={on}
            tabIndex={on ? 0 : -1}
            onClick={() => onChange(o.value)}
            onKeyDown={(e) => {
              if (["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"].includes(e.key)) {
                e.preventDefault();
                onChange(value === "ayat" ? "mushaf" : "ayat");
              }
            }}
            class={`inline-flex min-h-9 flex-1 items-center justify-center gap-2 rounded-md px-3 text-sm font-medium transition ${
              on ? "bg-surface text-ink shadow-sm" : "text-muted hover:text-ink"
            }`}
          >
            {o.icon}
            {o.label}
          </button>
        );
      })}
    </div>
  );
}
