// An ayah's Arabic text in a list: right to left in the reader's chosen face,
// smaller than in the reader. The inline style wins over the reader's `ar`
// sizes, which are meant for the reading column, and over its justification:
// the web view paints justified Arabic lines shifted towards the start, past
// the edge of a narrow card, so list lines are aligned to the start instead.
import { usePrefs } from "../../prefs/context";
import { FONT_FAMILIES } from "../../prefs/prefs";
import type { Span } from "./results";

// A space followed by a combining mark: the text's stand-alone pause marks
// (ۖ ۗ ۚ ...) sit on the space after the word they follow.
const SPACE_BEFORE_MARK = / (?=\p{M})/gu;

/**
 * The text as drawn. Line breaking allows a break between a space and a
 * stand-alone mark, and the web view then draws the mark alone at the start of
 * the next line, outside the text's box. A no-break space in its place keeps
 * the mark with the word before it and looks the same. (Wrapping those groups
 * in no-wrap elements instead makes the web view lose the space before them.)
 */
export function keepMarks(text: string): string {
  return text.replace(SPACE_BEFORE_MARK, "\u00a0");
}

export interface Piece {
  text: string;
  mark: boolean;
}

/**
 * The text cut into plain and marked pieces at the marks' edges. Marks cover
 * whole words, so no piece ever separates a letter from its own marks.
 */
export function markedPieces(text: string, marks: readonly Span[]): Piece[] {
  const pieces: Piece[] = [];
  let at = 0;
  for (const [start, end] of [...marks].sort((a, b) => a[0] - b[0])) {
    const from = Math.max(start, at);
    if (end <= from) continue;
    if (from > at) pieces.push({ text: text.slice(at, from), mark: false });
    pieces.push({ text: text.slice(from, end), mark: true });
    at = end;
  }
  if (at < text.length) pieces.push({ text: text.slice(at), mark: false });
  return pieces;
}

export function ArabicLine({ text, marks = [] }: { text: string; marks?: readonly Span[] }) {
  const { prefs } = usePrefs();
  // keepMarks changes characters one for one, so the offsets still hold.
  const pieces = markedPieces(keepMarks(text), marks);
  return (
    <span
      lang="ar"
      dir="rtl"
      class="ar block w-full text-start"
      style={{
        fontFamily: `"${FONT_FAMILIES[prefs.font]}", Kitab, serif`,
        fontSize: "1.25rem",
        textAlign: "start",
        textAlignLast: "auto",
        lineHeight: 1.9,
        fontWeight: prefs.bold ? 700 : 400,
      }}
    >
      {pieces.map((piece, i) =>
        piece.mark ? (
          <mark key={i} class="rounded-[2px] bg-mark px-px text-inherit">
            {piece.text}
          </mark>
        ) : (
          piece.text
        ),
      )}
    </span>
  );
}
