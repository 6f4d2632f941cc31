import { formatters } from "../format";
import type { Catalogue } from "./types";

const { plural } = formatters("ru");

export const ru: Catalogue = {
  common: {
    loading: "Загрузка…",
    retry: "Повторить",
  },
  setup: {
    steps: {
      text: "установка текста Корана",
      tajweed: "разметка таджвида",
      translation: "установка перевода и поискового индекса",
      stems: "подготовка поиска по корням слов",
      mushaf: "установка 606 шрифтов и 604 страниц мусхафа",
      done: "готово",
    },
  },
  reader: {
    ayatCount: (n) => plural(n, { one: "# аят", few: "# аята", many: "# аятов", other: "# аята" }),
  },
  settings: {
    language: "Язык",
    importing: "Устанавливается перевод для этого языка",
  },
  about: {
    sources: "Источники и лицензии",
  },
  errors: {
    database: (detail) => `Ошибка базы данных: ${detail}`,
    io: (detail) => `Ошибка файла: ${detail}`,
    download: (detail) => `Не удалось загрузить: ${detail}`,
    network: (detail) => `Соединение с интернетом потеряно: ${detail}`,
    invalid: (detail) => `Ошибка: ${detail}`,
    bundle_missing: (detail) => `В пакете приложения нет файла данных: ${detail}`,
    bundle_mismatch: (detail) => `Файл не соответствует ожидаемому: ${detail}`,
    unknown_reciter: (detail) => `Неизвестный чтец: ${detail}`,
    download_busy: () => "Уже идёт другая загрузка.",
    download_stopped: () => "Загрузка остановлена.",
    download_interrupted: () => "Загрузка прервана.",
    stop_download_first: () => "Сначала остановите загрузку.",
    not_downloaded: (detail) => `Этот аят ещё не загружен (${detail}).`,
    not_mp3: (detail) => `Это не файл MP3: ${detail}`,
    too_large: (detail) => `Больше допустимого: ${detail}`,
    write_interrupted: () => "Запись файла прервана.",
    no_timing: (detail) =>
      `У источника нет разметки аятов для суры ${detail} этого чтеца; выберите для этой суры другого чтеца.`,
    bad_timing: (detail) => `Разметка аятов источника не совпадает с мусхафом: ${detail}`,
    no_playable_timing: () => "Этого чтеца нельзя воспроизвести: нет пригодной разметки аятов.",
    unplayable: () => "Не удаётся воспроизвести аудиофайл.",
    other: (detail) => detail,
  },
};
