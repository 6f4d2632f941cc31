// Web and mail links open in the system's programs, never inside the web view.
import { shell } from "../api/shell";

const EXTERNAL = /^(https?:|mailto:)/i;

/** The external address a click lands on, or null. */
export function externalTarget(target: EventTarget | null): string | null {
  if (!(target instanceof Element)) return null;
  const link = target.closest("a[href]");
  const href = link?.getAttribute("href") ?? "";
  return EXTERNAL.test(href.trim()) ? href.trim() : null;
}

/** Installs the document-wide click handler; returns its removal. */
export function handExternalLinks(doc: Document = document): () => void {
  const onClick = (e: MouseEvent) => {
    const url = externalTarget(e.target);
    if (!url) return;
    e.preventDefault();
    e.stopPropagation();
    void shell.openUrl(url).catch(() => undefined);
  };
  doc.addEventListener("click", onClick, true);
  return () => doc.removeEventListener("click", onClick, true);
}
