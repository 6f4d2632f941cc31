// An ayah's Arabic text, coloured by its tajweed spans.
import { useMemo } from "preact/hooks";
import { lookup } from "../../i18n/catalogues";
import { useLanguage } from "../../i18n/context";
import { segmentTajweed, type Segment, type Span } from "../../tajweed/segment";

/** Which ends of a segment carry a joiner the reader added ("start", "end", "both"), for copying. */
function joinMark(s: Segment): string | undefined {
  if (s.joinStart && s.joinEnd) return "both";
  if (s.joinStart) return "start";
  if (s.joinEnd) return "end";
  return undefined;
}

export function TajweedText({ text, spans }: { text: string; spans: readonly Span[] }) {
  const { t } = useLanguage();
  const segments = useMemo(() => (spans.length === 0 ? null : segmentTajweed(text, spans)), [text, spans]);
  if (!segments) return <>{text}</>;
  return (
    <>
      {segments.map((s, i) => {
        const join = joinMark(s);
        if (s.rule === null) return join ? <span key={i} data-join={join}>{s.text}</span> : s.text;
        return (
          <span
            key={i}
            data-rule={s.rule}
            data-tajweed-group={s.group ?? undefined}
            data-join={join}
            title={lookup(t.tajweed.rules, s.rule) ?? s.rule}
          >
            {s.text}
          </span>
        );
      })}
    </>
  );
}
