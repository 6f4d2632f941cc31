// Writes what the package says about its releases, from the release notes the About
// screen shows (window/src/views/about/releases.ts), so that the notes are kept in
// one place:
//   node releases.mjs RELEASES_TS METAINFO_IN METAINFO_OUT CHANGELOG_OUT MAINTAINER
// METAINFO_OUT is METAINFO_IN with @LUMARA_RELEASES_XML@ replaced by one <release>
// per entry; CHANGELOG_OUT is a Debian-format changelog (uncompressed).
import { readFileSync, writeFileSync } from "node:fs";

const [releasesTs, metainfoIn, metainfoOut, changelogOut, maintainer] = process.argv.slice(2);
if (!maintainer) {
  console.error("usage: node releases.mjs RELEASES_TS METAINFO_IN METAINFO_OUT CHANGELOG_OUT MAINTAINER");
  process.exit(2);
}

const source = readFileSync(releasesTs, "utf8");
const entry =
  /version:\s*"([^"]+)",\s*date:\s*"(\d{4}-\d{2}-\d{2})",\s*notes:\s*\{\s*id:\s*\[([\s\S]*?)\],\s*en:\s*\[([\s\S]*?)\]/g;
const strings = (list) => [...list.matchAll(/"(?:[^"\\]|\\.)*"/g)].map((m) => JSON.parse(m[0]));
const releases = [...source.matchAll(entry)].map((m) => ({
  version: m[1],
  date: m[2],
  id: strings(m[3]),
  en: strings(m[4]),
}));
if (releases.length === 0) {
  console.error(`${releasesTs}: no releases found`);
  process.exit(1);
}

const xml = (text) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
const releaseXml = releases
  .map((r) =>
    [
      `    <release version="${xml(r.version)}" date="${r.date}">`,
      "      <description>",
      "        <ul>",
      ...r.en.map((note) => `          <li>${xml(note)}</li>`),
      ...r.id.map((note) => `          <li xml:lang="id">${xml(note)}</li>`),
      "        </ul>",
      "      </description>",
      "    </release>",
    ].join("\n"),
  )
  .join("\n");
const template = readFileSync(metainfoIn, "utf8");
if (!template.includes("@LUMARA_RELEASES_XML@")) {
  console.error(`${metainfoIn}: no @LUMARA_RELEASES_XML@ to fill`);
  process.exit(1);
}
writeFileSync(metainfoOut, template.replace("@LUMARA_RELEASES_XML@", releaseXml));

// Debian changelog: "  * " items wrapped at 78 columns, dated at noon UTC of the day.
const wrap = (text) => {
  const lines = [];
  let line = "  *";
  for (const word of text.split(/\s+/)) {
    if (line.length + 1 + word.length > 78 && line.trim() !== "*") {
      lines.push(line);
      line = "   ";
    }
    line += " " + word;
  }
  lines.push(line);
  return lines.join("\n");
};
const days = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const rfc2822 = (iso) => {
  const d = new Date(`${iso}T12:00:00Z`);
  const dd = String(d.getUTCDate()).padStart(2, "0");
  return `${days[d.getUTCDay()]}, ${dd} ${months[d.getUTCMonth()]} ${d.getUTCFullYear()} 12:00:00 +0000`;
};
const changelog = releases
  .map((r) =>
    [
      `lumara (${r.version}) unstable; urgency=medium`,
      "",
      ...r.en.map(wrap),
      "",
      ` -- ${maintainer}  ${rfc2822(r.date)}`,
      "",
    ].join("\n"),
  )
  .join("\n");
writeFileSync(changelogOut, changelog);
