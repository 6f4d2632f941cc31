// The reciters that can play now: those of the status with files on disk.
import type { Status } from "../../api/types";

export interface UsableReciter {
  id: string;
  name: string;
  bitrate: number;
  complete: boolean;
}

export function usableReciters(status: Status): UsableReciter[] {
  const list: UsableReciter[] = [];
  for (const r of status.reciters ?? []) {
    if (r.files <= 0) continue;
    list.push({ id: r.id, name: r.name, bitrate: r.bitrate, complete: r.installed });
  }
  const collator = new Intl.Collator("en");
  return list.sort((a, b) => collator.compare(a.name, b.name));
}

/** The reciter the preference names, when it can play. */
export function usableReciter(status: Status, id: string): UsableReciter | null {
  if (id === "") return null;
  return usableReciters(status).find((r) => r.id === id) ?? null;
}
