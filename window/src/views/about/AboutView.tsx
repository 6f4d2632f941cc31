// The About screen: version and release notes, sources, licence, contact.
import { Database, Mail, Package, Scale } from "lucide-preact";
import { useState } from "preact/hooks";
import { useFrame } from "../../frame/context";
import { useLanguage } from "../../i18n/context";
import { Toolbar, type Tool } from "../../ui/Toolbar";
import { credits, otherTranslations, type Credit } from "./credits";
import { releaseNotes, RELEASES } from "./releases";

/** The maker's download page and contact address. */
export const SITE_URL = "https://lumara.app/download";
export const SITE_TEXT = "lumara.app";
export const CONTACT_ADDRESS = "hello@lumara.app";

export type AboutTab = "version" | "sources" | "licence" | "contact";

const CARD = "flex flex-col gap-1 rounded-xl border border-line bg-surface p-4";

export function AboutView() {
  const { t, locale, date } = useLanguage();
  const { version, status } = useFrame();
  const [tab, setTab] = useState<AboutTab>("version");

  const names: Record<AboutTab, string> = {
    version: t.about.version,
    sources: t.about.sourcesTab,
    licence: t.about.licenceTab,
    contact: t.about.contact,
  };
  const icons: Record<AboutTab, preact.ComponentChildren> = {
    version: <Package size={20} aria-hidden="true" />,
    sources: <Database size={20} aria-hidden="true" />,
    licence: <Scale size={20} aria-hidden="true" />,
    contact: <Mail size={20} aria-hidden="true" />,
  };
  const tools: Tool[] = (Object.keys(names) as AboutTab[]).map((id) => ({
    id,
    label: names[id],
    icon: icons[id],
    active: tab === id,
    onClick: () => setTab(id),
  }));

  const list = tab === "sources" || tab === "licence" ? credits(status, t, locale, date) : [];
  const site = (
    <p>
      {t.about.site}{" "}
      <a href={SITE_URL} class="text-action underline">
        {SITE_TEXT}
      </a>
      .
    </p>
  );

  return (
    <section aria-labelledby="about-title" class="mx-auto flex max-w-2xl flex-col gap-5 pb-10">
      <header class="flex flex-wrap items-center justify-between gap-3 py-6">
        <div>
          <h1 id="about-title" class="text-2xl font-semibold tracking-tight">
            {t.about.title}
          </h1>
          <p class="text-muted">{names[tab]}</p>
        </div>
        <Toolbar label={t.about.title} tools={tools} />
      </header>

      {tab === "version" && (
        <>
          <div class={CARD}>
            <p>
              {t.about.appVersion} <strong>{version}</strong>
            </p>
            {site}
          </div>
          <h2 class="text-lg font-semibold">{t.about.releaseNotes}</h2>
          {RELEASES.map((r) => (
            <article key={r.version} class="flex flex-col gap-2">
              <h3 class="font-semibold">
                {t.about.version} {r.version}
                <span class="font-normal text-muted"> · {date(r.date)}</span>
              </h3>
              <ul class="list-disc space-y-1 ps-6">
                {releaseNotes(r, locale).map((note, i) => (
                  <li key={i}>{note}</li>
                ))}
              </ul>
            </article>
          ))}
        </>
      )}

      {tab === "sources" && (
        <>
          {list.map((c) => (
            <CreditCard key={c.id} credit={c} />
          ))}
          <h2 class="pt-2 text-lg font-semibold">{t.about.otherTranslations}</h2>
          <p class="text-sm text-muted">{t.about.otherTranslationsHint}</p>
          <ul class="flex flex-col gap-3">
            {otherTranslations(status, t, locale, date).map((c) => (
              <li key={c.id}>
                <p class="font-medium">{c.name}</p>
                <p class="text-sm text-muted">
                  {c.state}
                  {c.link && (
                    <>
                      {" · "}
                      <a href={c.link} class="underline">
                        {c.link}
                      </a>
                    </>
                  )}
                </p>
              </li>
            ))}
          </ul>
        </>
      )}

      {tab === "licence" && (
        <>
          {t.about.freeware && <p>{t.about.freeware}</p>}
          <h2 class="text-lg font-semibold">{t.about.sources}</h2>
          <ul class="flex flex-col gap-3">
            {list.map((c) => (
              <li key={c.id}>
                <p class="font-medium">{c.name}</p>
                {c.licence && <p class="text-sm">{c.licence}</p>}
              </li>
            ))}
          </ul>
          <p class="text-sm text-muted">{t.about.fonts}</p>
        </>
      )}

      {tab === "contact" && (
        <>
          <div class={CARD}>
            <p>{t.about.contactHint}</p>
            <a href={`mailto:${CONTACT_ADDRESS}`} class="text-action underline">
              {CONTACT_ADDRESS}
            </a>
          </div>
          <div class={CARD}>{site}</div>
        </>
      )}
    </section>
  );
}

function CreditCard({ credit }: { credit: Credit }) {
  return (
    <div class={CARD}>
      <p class="font-semibold">{credit.name}</p>
      <p class="text-sm text-muted">{credit.state}</p>
      {credit.attribution && <p class="text-sm">{credit.attribution}</p>}
      {credit.link && (
        <a href={credit.link} class="break-all text-sm text-action underline">
          {credit.link}
        </a>
      )}
    </div>
  );
}
