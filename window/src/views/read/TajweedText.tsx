// An ayah's Arabic text, coloured by its tajweed spans.
import { useMemo } from "preact/hooks";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { segmentTajweed, type Span } from "../../tajweed/segment";

export function TajweedText({ text, spans }: { text: string; spans: readonly Span[] }) {
  const { t } = useLanguage();
  const segments = useMemo(() => (spans.length === 0 ? null : segmentTajweed(text, spans)), [text, spans]);
  if (!segments) return <>{text}</>;
  return (
    <>
      {segments.map((s, i) =>
        s.rule === null ? (
          s.text
        ) : (
          <span key={i} data-rule={s.rule} data-tajweed-group={s.group ?? undefined} title={lookup(t.tajweed.rules, s.rule) ?? s.rule}>
            {s.text}
          </span>
        ),
      )}
    </>
  );
}
