// The three orders of the bookmark and favourite lists.

export const SORTS = ["newest", "oldest", "mushaf"] as const;
export type SortOrder = (typeof SORTS)[number];

export interface Entry {
  surah: number;
  ayah: number;
  created_at: string;
}

/**
 * Sorts a copy. Times are compared as text, which orders the stored RFC 3339
 * stamps by time; newest is exactly oldest reversed. The stamps only count
 * whole seconds, so two entries made in the same second tie: the core lists
 * both lists newest first, so a tie keeps that order for newest and its
 * reverse for oldest.
 */
export function sortEntries<T extends Entry>(list: readonly T[], order: SortOrder): T[] {
  if (order === "mushaf") return [...list].sort((a, b) => a.surah - b.surah || a.ayah - b.ayah);
  const oldest = list
    .map((entry, at) => ({ entry, at }))
    .sort((a, b) => (a.entry.created_at < b.entry.created_at ? -1 : a.entry.created_at > b.entry.created_at ? 1 : b.at - a.at))
    .map(({ entry }) => entry);
  return order === "oldest" ? oldest : oldest.reverse();
}

/**
 * Runs `remove` for every entry, one after the other. It stops at the first
 * failure and reports whether every entry went.
 */
export async function removeAll<T>(list: readonly T[], remove: (entry: T) => Promise<unknown>): Promise<boolean> {
  for (const entry of list) {
    try {
      await remove(entry);
    } catch {
      return false;
    }
  }
  return true;
}
