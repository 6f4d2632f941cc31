// The application mark: an open book on a crossed book rest, on a green
// rounded square. Drawn in a 512-unit square.
import { useId } from "preact/hooks";

export function AppMark({ size = 32, title }: { size?: number; title?: string }) {
  const gradient = useId();
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 512 512"
      role={title ? "img" : undefined}
      aria-hidden={title ? undefined : "true"}
      class="shrink-0"
    >
      {title && <title>{title}</title>}
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stop-color="#23885f" />
          <stop offset="1" stop-color="#0f4f3a" />
        </linearGradient>
      </defs>
      <rect width="512" height="512" rx="114" fill={`url(#${gradient})`} />
      {/* The book rest: two crossed boards. */}
      <g fill="#fdf8ea">
        <path d="M130 268 L170 252 L394 420 L352 436 Z" />
        <path d="M382 268 L342 252 L118 420 L160 436 Z" />
      </g>
      {/* The open book lying on the rest. */}
      <g fill="#d9b44a">
        <path d="M256 178 C214 146 160 134 104 140 L104 300 C160 294 214 306 256 338 Z" />
        <path d="M256 178 C298 146 352 134 408 140 L408 300 C352 294 298 306 256 338 Z" />
      </g>
      <path d="M256 182 L256 334" stroke="#0f4f3a" stroke-width="10" stroke-linecap="round" opacity="0.55" />
    </svg>
  );
}
