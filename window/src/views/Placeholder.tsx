// A screen whose content is not drawn yet: its name and what it is for.
import type { Screen } from "../frame/screens";
import { useLanguage } from "../i18n/context";

export function ScreenHeading({ id }: { id: Exclude<Screen, "read"> }) {
  const { t } = useLanguage();
  const { label, hint } = t.nav[id];
  return (
    <header class="flex flex-col gap-1 py-6">
      <h1 class="text-2xl font-semibold tracking-tight">{label}</h1>
      <p class="text-muted">{hint}</p>
    </header>
  );
}
