// The credits of the About screen, built from the status and the catalogue.
import type { Status } from "../../api/types";
import type { Catalogue } from "../../i18n/catalogues";
import { lookup } from "../../i18n/catalogues";

export interface Credit {
  id: string;
  name: string;
  attribution: string;
  licence: string;
  /** The installed version and date, or the "not installed" text. */
  state: string;
  link: string;
}

function catalogueCredit(status: Status, t: Catalogue, date: (s: string) => string, entry: Status["catalogue"][number]): Credit {
  const source = lookup(t.sources, entry.id);
  const installed = status.sources?.find((s) => s.id === entry.id);
  return {
    id: entry.id,
    name: source?.name ?? entry.id,
    attribution: source?.attribution ?? "",
    licence: lookup(t.licences, entry.licence) ?? "",
    state: installed ? t.about.versionLine(installed.version, date(installed.imported_at)) : t.about.notInstalled,
    link: entry.attribution_url,
  };
}

/** The sources the program uses now: shared data, this language's translation, downloaded recitations. */
export function credits(status: Status, t: Catalogue, locale: string, date: (s: string) => string): Credit[] {
  const list = (status.catalogue ?? [])
    .filter((c) => c.locale === null || c.locale === locale)
    .map((c) => catalogueCredit(status, t, date, c));
  for (const row of status.sources ?? []) {
    if (!row.id.startsWith("audio-")) continue;
    const reciter = (status.reciters ?? []).find((r) => `audio-${r.id}` === row.id);
    if (!reciter) continue;
    const style = lookup(t.murattal.styles, reciter.style) ?? reciter.style;
    list.push({
      id: row.id,
      name: t.murattal.sourceName(reciter.name, style, reciter.bitrate),
      attribution: t.murattal.sourceAttribution(reciter.name, reciter.host.name),
      licence: lookup(t.licences, reciter.host.licence) ?? "",
      state: t.about.versionLine(row.version, date(row.imported_at)),
      link: row.attribution_url,
    });
  }
  return list;
}

/** The translations of the other interface languages. */
export function otherTranslations(status: Status, t: Catalogue, locale: string, date: (s: string) => string): Credit[] {
  return (status.catalogue ?? [])
    .filter((c) => c.locale !== null && c.locale !== locale)
    .map((c) => catalogueCredit(status, t, date, c));
}
