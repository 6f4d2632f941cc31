// Matched words in a translation arrive between the literal markers "<mark>"
// and "</mark>". Only those two strings are read; everything else, other
// angle brackets included, is text and is drawn as text nodes.
import type { JSX } from "preact";

export interface Run {
  text: string;
  mark: boolean;
}

const MARKERS = /<mark>|<\/mark>/g;

/**
 * Cuts the string at every marker. A piece is marked when the last marker
 * before it was an opening one; a second opening marker changes nothing and a
 * closing marker without an opening one just disappears. Empty pieces are
 * dropped and neighbours of the same kind are joined.
 */
export function splitMarks(source: string): Run[] {
  const runs: Run[] = [];
  const push = (text: string, mark: boolean) => {
    if (!text) return;
    const last = runs[runs.length - 1];
    if (last && last.mark === mark) last.text += text;
    else runs.push({ text, mark });
  };
  let inside = false;
  let from = 0;
  for (const m of source.matchAll(MARKERS)) {
    push(source.slice(from, m.index), inside);
    inside = m[0] === "<mark>";
    from = m.index + m[0].length;
  }
  push(source.slice(from), inside);
  return runs;
}

export function Highlighted({ text }: { text: string }): JSX.Element {
  return (
    <>
      {splitMarks(text).map((run, i) =>
        run.mark ? (
          <mark key={i} class="rounded-[2px] bg-mark px-px text-inherit">
            {run.text}
          </mark>
        ) : (
          run.text
        ),
      )}
    </>
  );
}
