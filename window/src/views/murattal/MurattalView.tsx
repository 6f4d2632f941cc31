// The murattal screen.
import { ScreenHeading } from "../Placeholder";

export function MurattalView() {
  return (
    <section class="flex flex-col">
      <ScreenHeading id="murattal" />
    </section>
  );
}
