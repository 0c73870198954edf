/* The language library: one catalogue of texts (Chinese, the default
 * language, and English), the code page in force for the whole process, and
 * the conversions between the default language and the current one.
 *
 * Texts are UTF-8 in and out. Every returned text stays valid and unchanged
 * for the life of the process, whatever language is chosen later.
 *
 * A text's string id is the low 16 bits of the CRC-32 (IEEE 802.3) of its
 * default-language text in UTF-16LE; a text that stands in the catalogue more
 * than once, or whose number is already taken, takes the next free number.
 */
#ifndef KX_LANG_H
#define KX_LANG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LANG_API __attribute__((visibility("default")))

#define LANG_CP_CHINESE 936 /* the default language */
#define LANG_CP_ENGLISH 20127

/* Results of the functions that report one. */
#define LANG_ERR_OK 0
#define LANG_ERR_NOT_FOUND 1       /* no such string id, text or registration */
#define LANG_ERR_UNSUPPORTED_CP 2  /* code page of no supported language */
#define LANG_ERR_INVALID_ARG 3     /* null text or function */

/* One supported language. */
typedef struct _lang_ids {
    uint32_t cp;      /* its code page */
    uint32_t id;      /* string id of its name */
    const char* name; /* its name in the default language */
} LANGIDS;

/* Called after every change of the code page, with the new one. */
typedef void (*lang_changed_notify)(int cur_cp);

/* Prepares the catalogue. Every other function also works without it.
 * reserved: 0. Answers LANG_ERR_OK. */
LANG_API int lang_initialize(int reserved);

/* The code page of the current language (936 until someone changes it). */
LANG_API int lang_get_cur_code_page(void);

/* Switches the process to the language of code page cp (936 or 20127) and
 * then calls every registered notification once, on this thread and with no
 * lock of the library held. Setting the code page already in force changes
 * nothing and notifies nobody. An unsupported code page answers
 * LANG_ERR_UNSUPPORTED_CP and keeps the current one. */
LANG_API int lang_set_code_page(int cp);

/* The supported languages: a null-terminated array of pointers. */
LANG_API const LANGIDS* const* lang_get_supported_languages(void);

/* The text of a string id in the current language. An unknown id answers ""
 * and sets *err (when err is not null) to LANG_ERR_NOT_FOUND, else to 0.
 * reserved: 0. */
LANG_API const char* lang_load_string(uint32_t id, int* err, int reserved);

/* The string id of a text, -1 when the catalogue lacks it.
 * flag 1: text is in the default language (texts of option descriptions);
 * flag 0: text is in the current language (values given by callers), and a
 *         default-language text is also accepted.
 * A text that stands more than once answers its first entry. */
LANG_API int lang_get_string_id(const char* text, int flag);

/* The current-language text of a default-language text. A text the catalogue
 * lacks comes back unchanged (as a copy the library keeps) and sets
 * *not_found (when not null) to 1; otherwise *not_found is set to 0. */
LANG_API const char* from_default_language(const char* text, int* not_found);

/* The default-language text of a current-language text; a text already in the
 * default language comes back as it is. Unknown texts as above. */
LANG_API const char* to_default_language(const char* text, int* not_found);

/* A JSON object text with the one member "language": a string option whose
 * list holds the names of the supported languages (default language). */
LANG_API const char* language_option_descriptor(void);

/* Registers (reg != 0) or removes (reg == 0) a notification; a function is
 * registered at most once. Once removal has returned, the function is never
 * called again: removal waits for a call that runs on another thread.
 * reserved: 0. Answers LANG_ERR_OK, LANG_ERR_NOT_FOUND for removing a function
 * that is not registered, or LANG_ERR_INVALID_ARG for a null function. */
LANG_API int register_language_changed_notify(lang_changed_notify notify, int reg, void* reserved);

#ifdef __cplusplus
}
#endif

#endif
