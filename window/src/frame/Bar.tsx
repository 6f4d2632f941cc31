// The bottom bar of narrow windows: all screens (home row), or the current
// screen's name and tools (context row).
import { House } from "lucide-preact";
import { useLanguage } from "../i18n/context";
import { SCREEN_ICONS, SCREENS, type Screen } from "./screens";

export interface BarProps {
  screen: Screen;
  onScreen: (screen: Screen) => void;
  home: boolean;
  onHome: () => void;
  labels: boolean;
  /** Receives the element the current view's tools are drawn into. */
  hostRef: (element: HTMLElement | null) => void;
}

export function Bar({ screen, onScreen, home, onHome, labels, hostRef }: BarProps) {
  const { t } = useLanguage();
  // With labels the context row stacks the screen's name, an icon and a label: 4.5rem
  // holds all three without clipping the labels.
  return (
    <nav aria-label={t.nav.main} class={`shrink-0 border-t border-line bg-surface px-2 ${labels ? "h-[4.5rem]" : "h-14"}`}>
      {home ? (
        <ul class="flex h-full items-stretch">
          {SCREENS.map((id) => {
            const Icon = SCREEN_ICONS[id];
            const current = id === screen;
            const { label, hint } = t.nav[id];
            return (
              <li key={id} class="flex min-w-0 flex-1 py-1">
                <button
                  type="button"
                  onClick={() => onScreen(id)}
                  aria-current={current ? "page" : undefined}
                  aria-label={labels ? undefined : label}
                  title={`${label} · ${hint}`}
                  class={`flex min-w-0 flex-1 flex-col items-center justify-center gap-0.5 rounded-xl ${
                    current ? "bg-action-soft text-action" : "text-ink hover:bg-sunken"
                  }`}
                >
                  <Icon size={20} aria-hidden="true" />
                  {labels && <span class="max-w-full truncate px-1 text-xs">{label}</span>}
                </button>
              </li>
            );
          })}
        </ul>
      ) : (
        <div class="flex h-full items-stretch gap-2 py-1">
          <button
            type="button"
            onClick={onHome}
            aria-label={t.nav.home}
            title={t.nav.home}
            class="flex shrink-0 flex-col items-center justify-center gap-0.5 rounded-xl px-3 text-ink hover:bg-sunken"
          >
            <House size={20} aria-hidden="true" />
            {labels && <span class="text-xs">{t.nav.homeShort}</span>}
          </button>
          <div class="flex min-w-0 flex-1 flex-col justify-center border-s border-line ps-2">
            <span class="truncate text-[0.65rem] font-semibold tracking-wider text-muted uppercase">{t.nav[screen].label}</span>
            <div ref={hostRef} class="min-h-0 flex-1" />
          </div>
        </div>
      )}
    </nav>
  );
}
