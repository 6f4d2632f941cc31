import { formatters } from "../format";
import type { Catalogue } from "./types";

// Counts join the counter suffix "টি" to the number; digits stay Latin.
const { plural } = formatters("bn");

export const bn: Catalogue = {
  common: {
    loading: "লোড হচ্ছে…",
    retry: "আবার চেষ্টা করুন",
  },
  setup: {
    steps: {
      text: "কুরআনের পাঠ ইনস্টল করা হচ্ছে",
      tajweed: "তাজবীদ মিলিয়ে নেওয়া হচ্ছে",
      translation: "অনুবাদ ও অনুসন্ধান সূচি ইনস্টল করা হচ্ছে",
      stems: "মূল শব্দ দিয়ে অনুসন্ধান প্রস্তুত করা হচ্ছে",
      mushaf: "606টি ফন্ট ও 604টি মুসহাফ পৃষ্ঠা ইনস্টল করা হচ্ছে",
      done: "সম্পন্ন",
    },
  },
  reader: {
    ayatCount: (n) => plural(n, { one: "#টি আয়াত", other: "#টি আয়াত" }),
  },
  settings: {
    language: "ভাষা",
    importing: "এই ভাষার অনুবাদ ইনস্টল করা হচ্ছে",
  },
  about: {
    sources: "উৎস ও লাইসেন্স",
  },
  errors: {
    database: (detail) => `ডেটাবেস ত্রুটি: ${detail}`,
    io: (detail) => `ফাইল ত্রুটি: ${detail}`,
    download: (detail) => `ডাউনলোড ব্যর্থ হয়েছে: ${detail}`,
    network: (detail) => `ইন্টারনেট সংযোগ বিচ্ছিন্ন হয়েছে: ${detail}`,
    invalid: (detail) => `ত্রুটি: ${detail}`,
    bundle_missing: (detail) => `অ্যাপের প্যাকেজে একটি ডেটা ফাইল নেই: ${detail}`,
    bundle_mismatch: (detail) => `একটি ফাইল প্রত্যাশিত ফাইলের সাথে মেলেনি: ${detail}`,
    unknown_reciter: (detail) => `অজানা ক্বারী: ${detail}`,
    download_busy: () => "আরেকটি ডাউনলোড চলছে।",
    download_stopped: () => "ডাউনলোড থামানো হয়েছে।",
    download_interrupted: () => "ডাউনলোড বাধাগ্রস্ত হয়েছে।",
    stop_download_first: () => "আগে ডাউনলোড থামান।",
    not_downloaded: (detail) => `এই আয়াতটি এখনও ডাউনলোড করা হয়নি (${detail})।`,
    not_mp3: (detail) => `এটি MP3 ফাইল নয়: ${detail}`,
    too_large: (detail) => `অনুমোদিত আকারের চেয়ে বড়: ${detail}`,
    write_interrupted: () => "ফাইল লেখা বাধাগ্রস্ত হয়েছে।",
    no_timing: (detail) =>
      `উৎসে এই ক্বারীর সূরা ${detail}-এর আয়াতের সময়সূচি নেই; এই সূরার জন্য অন্য একজন ক্বারী বেছে নিন।`,
    bad_timing: (detail) => `উৎসের আয়াতের সময়সূচি মুসহাফের সাথে মেলে না: ${detail}`,
    no_playable_timing: () => "এই ক্বারীর তিলাওয়াত চালানো যাবে না: ব্যবহারযোগ্য আয়াতের সময়সূচি নেই।",
    unplayable: () => "অডিও ফাইলটি চালানো যাচ্ছে না।",
    other: (detail) => detail,
  },
};
