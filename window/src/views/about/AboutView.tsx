// The about screen.
import { useFrame } from "../../frame/context";
import { useLanguage } from "../../i18n/context";
import { ScreenHeading } from "../Placeholder";

export function AboutView() {
  const { t } = useLanguage();
  const { version } = useFrame();
  return (
    <section class="flex flex-col gap-2">
      <ScreenHeading id="about" />
      <p>
        {t.about.appVersion}: <span class="font-medium">{version}</span>
      </p>
    </section>
  );
}
