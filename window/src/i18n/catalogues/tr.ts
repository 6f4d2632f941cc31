import { formatters } from "../format";
import type { Catalogue } from "./types";

const { plural } = formatters("tr");

export const tr: Catalogue = {
  common: {
    loading: "Yükleniyor…",
    retry: "Tekrar dene",
  },
  setup: {
    steps: {
      text: "Kur'an metni yükleniyor",
      tajweed: "tecvit eşleştiriliyor",
      translation: "meal ve arama dizini yükleniyor",
      stems: "kök kelime araması hazırlanıyor",
      mushaf: "606 yazı tipi ve 604 mushaf sayfası yükleniyor",
      done: "tamamlandı",
    },
  },
  reader: {
    ayatCount: (n) => plural(n, { other: "# ayet" }),
  },
  settings: {
    language: "Dil",
    importing: "Bu dilin meali yükleniyor",
  },
  about: {
    sources: "Kaynaklar ve lisanslar",
  },
  errors: {
    database: (detail) => `Veritabanı hatası: ${detail}`,
    io: (detail) => `Dosya hatası: ${detail}`,
    download: (detail) => `İndirme başarısız oldu: ${detail}`,
    network: (detail) => `İnternet bağlantısı kesildi: ${detail}`,
    invalid: (detail) => `Hata: ${detail}`,
    bundle_missing: (detail) => `Uygulama paketinde bir veri dosyası eksik: ${detail}`,
    bundle_mismatch: (detail) => `Bir dosya beklendiği gibi değil: ${detail}`,
    unknown_reciter: (detail) => `Bilinmeyen kari: ${detail}`,
    download_busy: () => "Başka bir indirme sürüyor.",
    download_stopped: () => "İndirme durduruldu.",
    download_interrupted: () => "İndirme yarıda kesildi.",
    stop_download_first: () => "Önce indirmeyi durdurun.",
    not_downloaded: (detail) => `Bu ayet henüz indirilmedi (${detail}).`,
    not_mp3: (detail) => `MP3 dosyası değil: ${detail}`,
    too_large: (detail) => `İzin verilenden büyük: ${detail}`,
    write_interrupted: () => "Dosyanın yazılması yarıda kesildi.",
    no_timing: (detail) =>
      `Kaynakta bu karinin ${detail} numaralı suresi için ayet zamanlaması yok; bu sure için başka bir kari seçin.`,
    bad_timing: (detail) => `Kaynağın ayet zamanlaması mushafla uyuşmuyor: ${detail}`,
    no_playable_timing: () => "Bu kari çalınamıyor: kullanılabilir ayet zamanlaması yok.",
    unplayable: () => "Ses dosyası çalınamıyor.",
    other: (detail) => detail,
  },
};
