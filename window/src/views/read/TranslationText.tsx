// A translation with its footnote markers drawn as note marks, and the list of
// its footnotes under a disclosure. The translator's own brackets stay text.
import { useMemo } from "preact/hooks";
import { useLanguage } from "../../i18n/context";
import { parseFootnotes, splitNotes } from "./notes";

function NoteMark({ note }: { note: number }) {
  const { t, num } = useLanguage();
  const label = t.ayah.noteMark(note);
  return (
    <sup class="note-mark" role="doc-noteref" aria-label={label} title={label}>
      {num(note)}
    </sup>
  );
}

export function TranslationText({ text, footnotes, class: cls = "" }: { text: string; footnotes: string | null; class?: string }) {
  const { t } = useLanguage();
  const notes = useMemo(() => parseFootnotes(footnotes), [footnotes]);
  const parts = useMemo(() => splitNotes(text, notes), [text, notes]);
  return (
    <>
      <p class={`text-[0.95rem] leading-relaxed ${cls}`}>
        {parts.map((p, i) => (typeof p === "string" ? p : <NoteMark key={i} note={p.note} />))}
      </p>
      {notes.length > 0 && (
        <details class="text-sm">
          <summary class="cursor-pointer text-muted hover:text-ink">{t.ayah.footnotes}</summary>
          <ol class="mt-2 flex flex-col gap-1 text-muted">
            {notes.map((n) => (
              <li key={n.note} class="flex gap-2">
                <NoteMark note={n.note} />
                <span class="whitespace-pre-line">{n.text}</span>
              </li>
            ))}
          </ol>
        </details>
      )}
    </>
  );
}
