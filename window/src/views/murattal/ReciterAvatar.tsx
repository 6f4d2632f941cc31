// A reciter's round badge: initials on a colour chosen by the name.
import { avatarColour, initials } from "./reciters";

export function ReciterAvatar({ name, size = 40 }: { name: string; size?: number }) {
  return (
    <span
      aria-hidden="true"
      class="inline-flex shrink-0 select-none items-center justify-center rounded-full font-semibold text-white"
      style={{ width: `${size}px`, height: `${size}px`, background: avatarColour(name), fontSize: `${Math.round(size * 0.38)}px` }}
    >
      {initials(name)}
    </span>
  );
}
