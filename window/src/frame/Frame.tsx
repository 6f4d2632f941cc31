// The frame of the ready document: rail or bar, the content area (one column
// or list and reader side by side), and the minimise button.
import { Minus } from "lucide-preact";
import { useCallback, useMemo, useState } from "preact/hooks";
import { shell } from "../api/shell";
import { useLanguage } from "../i18n/context";
import { PlayerBar } from "../player/PlayerBar";
import { useRecitation } from "../player/recitation";
import { IconButton } from "../ui/IconButton";
import { ToolHostProvider, type ToolHost } from "../ui/Toolbar";
import { AboutView } from "../views/about/AboutView";
import { HistoryView } from "../views/history/HistoryView";
import { MurattalView } from "../views/murattal/MurattalView";
import { ReadView } from "../views/read/ReadView";
import { SearchView } from "../views/search/SearchView";
import { useFrame } from "./context";
import { clampSplit, parseSplitWidth, splitMax } from "./layout";
import { Bar } from "./Bar";
import { Rail } from "./Rail";
import { SplitHandle } from "./SplitHandle";
import { readRailExpanded, readStored, SPLIT_KEY, writeRailExpanded, writeStored } from "./storage";
import type { Screen } from "./screens";

function ListView({ screen }: { screen: Screen }) {
  switch (screen) {
    case "search":
      return <SearchView />;
    case "history":
      return <HistoryView />;
    case "murattal":
      return <MurattalView />;
    case "about":
      return <AboutView />;
    default:
      return null;
  }
}

export interface FrameProps {
  /** The window's inner width in CSS pixels. */
  width: number;
  /** Bar layout: whether the bar shows all screens. */
  home: boolean;
  onHome: () => void;
}

export function Frame({ width, home, onHome }: FrameProps) {
  const { t } = useLanguage();
  const { layout, screen, onScreen, fullscreen, surahs, version, status } = useFrame();
  const { at } = useRecitation();
  const [expanded, setExpanded] = useState(readRailExpanded);
  const [stored, setStored] = useState(() => parseSplitWidth(readStored(SPLIT_KEY)));
  const [host, setHost] = useState<HTMLElement | null>(null);

  const onExpanded = useCallback((on: boolean) => {
    setExpanded(on);
    writeRailExpanded(on);
  }, []);

  const max = splitMax(width);
  const split = clampSplit(stored, width);
  const onWidth = useCallback(
    (w: number) => {
      const next = clampSplit(w, width);
      setStored(next);
      writeStored(SPLIT_KEY, String(Math.round(next)));
    },
    [width],
  );

  const bar = layout.mode === "bar";
  const toolHost = useMemo<ToolHost>(
    () => ({ host: bar && !home ? host : null, placement: bar ? "bar" : "inline", labels: layout.labels }),
    [bar, home, host, layout.labels],
  );

  const list = screen === "search" || screen === "history";
  const withReader = surahs.length > 0 && (screen === "read" || (layout.twoPane && list));

  // One shape for every case, each pane in its own place: crossing the two-pane
  // width keeps the list mounted (a query being typed and its results stay), and
  // going from a list beside the reader to the reader keeps the reader.
  const beside = withReader && screen !== "read";
  const listPane = !withReader || beside;
  const content = (
    <div class="flex h-full min-h-0">
      {listPane && (
        <div
          class={beside ? "h-full shrink-0 overflow-y-auto px-6" : "h-full min-w-0 flex-1 overflow-y-auto px-4 sm:px-[4.25rem]"}
          style={beside ? { width: `${split}px` } : undefined}
        >
          <ListView screen={screen} />
        </div>
      )}
      {beside && <SplitHandle width={split} max={max} onWidth={onWidth} />}
      {withReader && (
        <div class="h-full min-w-0 flex-1">
          <ReadView />
        </div>
      )}
    </div>
  );

  return (
    <ToolHostProvider value={toolHost}>
      <div class={`flex h-dvh w-full overflow-hidden bg-bg text-ink ${bar ? "flex-col" : "flex-row"}`}>
        {!bar && !fullscreen && (
          <Rail screen={screen} onScreen={onScreen} expanded={expanded} onExpanded={onExpanded} version={version} />
        )}
        <div class="relative flex min-h-0 min-w-0 flex-1 flex-col">
          {status.read_only && (
            // The store was opened read-only: reading and search work, changes are not kept.
            <p role="status" class="shrink-0 border-b border-line bg-surface px-5 py-2 pe-16 text-sm text-muted">
              {status.read_only === "disk_full" ? t.common.diskFull : t.common.readOnly}
            </p>
          )}
          <main class="min-h-0 flex-1">{content}</main>
          {at && !fullscreen && <PlayerBar />}
          {!fullscreen && (
            <div class="absolute end-5 top-2">
              <IconButton label={t.nav.minimize} onClick={() => void shell.minimise().catch(() => undefined)}>
                <Minus size={20} aria-hidden="true" />
              </IconButton>
            </div>
          )}
        </div>
        {bar && !fullscreen && (
          <Bar screen={screen} onScreen={onScreen} home={home} onHome={onHome} labels={layout.labels} hostRef={setHost} />
        )}
      </div>
    </ToolHostProvider>
  );
}
