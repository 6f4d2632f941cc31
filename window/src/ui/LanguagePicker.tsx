// The interface-language select, with the progress and error lines of a change.
import { useId } from "preact/hooks";
import { errorMessage } from "../api/errors";
import { lookup } from "../i18n/catalogues";
import { useLanguage, useLanguageChange } from "../i18n/context";
import { LANGUAGES } from "../i18n/languages";

export interface LanguagePickerProps {
  /** Disables the select from outside (the setup screen while it imports). */
  disabled?: boolean;
}

export function LanguagePicker({ disabled = false }: LanguagePickerProps) {
  const { locale, t } = useLanguage();
  const { change, busy, step, error } = useLanguageChange();
  const selectId = useId();
  const stepText = step === null ? null : (lookup(t.setup.steps, step) ?? step);

  return (
    <div class="flex flex-col gap-1">
      <div class="flex flex-wrap items-center gap-3">
        <label for={selectId} class="font-medium">
          {t.settings.language}
        </label>
        <select
          id={selectId}
          value={locale}
          disabled={busy || disabled}
          onChange={(e) => void change(e.currentTarget.value)}
          class="min-h-10 rounded-lg border border-line-strong bg-surface px-3 text-ink disabled:opacity-50"
        >
          {LANGUAGES.map((l) => (
            <option key={l.code} value={l.code} lang={l.code}>
              {l.name}
            </option>
          ))}
        </select>
      </div>
      <p aria-live="polite" class="text-sm text-muted">
        {busy && stepText !== null ? `${t.settings.importing}: ${stepText}` : ""}
      </p>
      {error && <p role="alert" class="text-sm text-danger">{errorMessage(t.errors, error)}</p>}
    </div>
  );
}
