// An ayah's Arabic text in a list: right to left in the reader's chosen face,
// smaller than in the reader. The inline style wins over the reader's `ar`
// sizes, which are meant for the reading column.
import { usePrefs } from "../../prefs/context";
import { FONT_FAMILIES } from "../../prefs/prefs";

export function ArabicLine({ text }: { text: string }) {
  const { prefs } = usePrefs();
  return (
    <span
      lang="ar"
      dir="rtl"
      class="ar block w-full text-start"
      style={{
        fontFamily: `"${FONT_FAMILIES[prefs.font]}", Kitab, serif`,
        fontSize: "1.25rem",
        lineHeight: 1.9,
        fontWeight: prefs.bold ? 700 : 400,
      }}
    >
      {text}
    </span>
  );
}
