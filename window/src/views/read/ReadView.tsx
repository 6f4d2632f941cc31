// The reader's place in the frame. The ayat and mushaf views draw into it; until
// they do it names the reading place, and offers the way back to the list an
// ayah was opened from.
import { ArrowLeft } from "lucide-preact";
import { useFrame } from "../../frame/context";
import { useLanguage } from "../../i18n/context";
import { juzOf, pageOf } from "../../quran/positions";
import { Button } from "../../ui/Button";

export function ReadView() {
  const { t, num } = useLanguage();
  const { place, surahs, back, onBack } = useFrame();
  const surah = surahs.find((s) => s.n === place.surah);
  return (
    <section aria-labelledby="read-title" class="flex h-full min-w-0 flex-col">
      <header class="flex min-h-14 items-center gap-3 border-b border-line py-2 ps-4 pe-[4.25rem]">
        {back && (
          <Button tone="ghost" onClick={onBack} class="px-2">
            <ArrowLeft size={18} aria-hidden="true" class="rtl:-scale-x-100" />
            {t.reader.backToList}
          </Button>
        )}
        <h1 id="read-title" class="truncate text-lg font-semibold">
          {t.nav.read.label}
        </h1>
      </header>
      <div class="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center">
        {surah && (
          <p class="font-[Amiri,serif] text-4xl leading-relaxed" lang="ar" dir="rtl">
            {surah.name_ar}
          </p>
        )}
        <p class="text-lg font-medium">
          {surah ? `${surah.name_translit} · ` : ""}
          {place.surah}:{place.ayah}
        </p>
        <p class="text-sm text-muted">
          {t.reader.juz} {num(juzOf(place.surah, place.ayah))} · {t.reader.page} {num(pageOf(place.surah, place.ayah))}
        </p>
      </div>
    </section>
  );
}
