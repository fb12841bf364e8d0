/*
 * Each operation takes the address of an owning pointer and writes the new pointer back, so a
 * pointer saved from before a call may dangle after it. Strings change through strSet and
 * strAppend or, for many appends, through a StrBuilder, whose text moves in with strBuilderAdopt
 * and out with strBuilderRelease. Lists grow through growList, and their slots are then filled
 * with heap copies that strListFree releases. A failed string reallocation frees the old text and
 * leaves null, while a failed list growth keeps the list as it was.
 */
#include "support/strings.h"

#include "platform/platform.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// Whether text lies inside the holder's string (its terminator included): a reallocation
// would move or cut it while it is being copied.
bool isInside(const char* text, const char* string, size_t length) {
    // Compared as integers, because ordering pointers into unrelated objects has no specified
    // result.
    uintptr_t at = (uintptr_t)text, start = (uintptr_t)string;
    return string && at >= start && at <= start + length;
}
} // namespace

// Null text or the holder's own pointer returns null and changes nothing, so a null result alone
// does not mean that the holder was emptied.
char* strSet(char** holder, const char* text) {
    if (!holder || !text || text == *holder)
        return nullptr;
    size_t len = strlen(text);
    // A tail of its own string moves to the front before the buffer shrinks.
    bool own = *holder && isInside(text, *holder, strlen(*holder));
    // With "abcdef" held and text at its "cdef", five bytes move to the front and the buffer then
    // shrinks to five. Copying after the realloc would read bytes already cut off or moved.
    if (own)
        memmove(*holder, text, len + 1);
    char* grown = (char*)realloc(*holder, len + 1);
    // A failed realloc leaves the old block allocated, so it is freed here.
    if (!grown) {
        free(*holder);
        *holder = nullptr;
        return nullptr;
    }
    if (!own)
        memcpy(grown, text, len + 1);
    *holder = grown;
    return *holder;
}

// Null text leaves an absent string absent but adds the words "null pointer" to a present one.
// Appending the holder's own pointer changes nothing.
char* strAppend(char** holder, const char* text) {
    if (!holder)
        return nullptr;
    if (!*holder)
        return strSet(holder, text);
    if (text == *holder)
        return *holder;
    if (!text)
        text = "null pointer";
    size_t oldLen = strlen(*holder);
    size_t addLen = strlen(text);
    // A tail of its own string is read again from where the reallocation put it.
    ptrdiff_t ownOffset = isInside(text, *holder, oldLen) ? text - *holder : -1;
    char* grown = (char*)realloc(*holder, oldLen + addLen + 2);
    if (!grown) {
        free(*holder);
        *holder = nullptr;
        return nullptr;
    }
    // Source and target can overlap: appending the tail "bc" of "abc" copies three bytes from
    // offset 1 to offset 3, and the first byte overwritten is the terminator still to be copied.
    // The result is "abcbc".
    memmove(grown + oldLen, ownOffset >= 0 ? grown + ownOffset : text, addLen + 1);
    *holder = grown;
    return *holder;
}

void strFree(char** holder) {
    if (!holder)
        return;
    free(*holder);
    *holder = nullptr;
}

namespace {
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}
} // namespace

int strEqualsIgnoreCase(const char* a, const char* b) {
    if (!a || !b)
        return 0;
    for (; *a && *b; a++, b++)
        if (asciiLower(*a) != asciiLower(*b))
            return 0;
    // Equal only if both ended together: "ab" against "abc" stops with a terminator against 'c'
    // and gives 0.
    return *a == *b;
}

int strEqualsIgnoreCaseN(const char* a, const char* b, size_t n) {
    if (!a || !b)
        return 0;
    // A terminator does not stop this loop, so equal shorter strings would be read past their
    // ends.
    for (size_t i = 0; i < n; i++)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return 0;
    return 1;
}

namespace {
// Room for at least need more bytes and a terminator, doubling so that appends stay linear.
bool reserve(StrBuilder* builder, size_t need) {
    // A failure sticks: later appends are dropped, so a text with a gap in it never comes out as
    // complete.
    if (builder->failed)
        return false;
    size_t wanted = builder->length + need + 1;
    if (wanted <= builder->capacity)
        return true;
    // An adopted string arrives with no spare room and goes to at least 64 here. With length 60
    // and need 10, wanted is 71 and 64 doubles to 128.
    size_t capacity = builder->capacity < 64 ? 64 : builder->capacity;
    while (capacity < wanted)
        capacity *= 2;
    char* grown = (char*)realloc(builder->text, capacity);
    if (!grown) {
        free(builder->text);
        *builder = StrBuilder{};
        builder->failed = true;
        return false;
    }
    builder->text = grown;
    builder->capacity = capacity;
    return true;
}
} // namespace

// Appending "" to an empty builder still allocates, so the release then gives an empty string and
// not null.
void strBuilderAppend(StrBuilder* builder, const char* text) {
    if (!builder || !text)
        return;
    size_t addLen = strlen(text);
    // A tail of its own text is read again from where the reallocation put it.
    ptrdiff_t ownOffset =
        isInside(text, builder->text, builder->length) ? text - builder->text : -1;
    if (!reserve(builder, addLen))
        return;
    memmove(builder->text + builder->length, ownOffset >= 0 ? builder->text + ownOffset : text,
            addLen + 1);
    builder->length += addLen;
}

void strBuilderAppendChar(StrBuilder* builder, char c) {
    if (!builder || !reserve(builder, 1))
        return;
    builder->text[builder->length++] = c;
    builder->text[builder->length] = '\0';
}

// Resetting the builder also clears its failed flag, so it can be used again. If nothing was
// appended, the holder ends up null.
char* strBuilderRelease(StrBuilder* builder, char** holder) {
    if (!builder || !holder)
        return nullptr;
    free(*holder);
    *holder = builder->text;
    *builder = StrBuilder{};
    return *holder;
}

void strBuilderFree(StrBuilder* builder) {
    if (!builder)
        return;
    free(builder->text);
    *builder = StrBuilder{};
}

void strBuilderAdopt(StrBuilder* builder, char** holder) {
    if (!builder || !holder)
        return;
    free(builder->text);
    *builder = StrBuilder{};
    if (*holder) {
        builder->text = *holder;
        builder->length = strlen(*holder);
        // Only the string and its terminator are known to fit, so the next non-empty append
        // reallocates.
        builder->capacity = builder->length + 1;
        *holder = nullptr;
    }
}

namespace {
// Grows the array by n slots, cleared; 0 when the allocation fails (the list is unchanged).
int growList(int* count, char*** items, int n) {
    char** grown = (char**)realloc(*items, sizeof(char*) * (size_t)(*count + n));
    if (!grown)
        return 0;
    // The slots must be null before strSet sees them, since it passes the old pointer to realloc.
    for (int i = 0; i < n; i++)
        grown[*count + i] = nullptr;
    *items = grown;
    *count += n;
    return 1;
}
} // namespace

int strListAdd(int* count, char*** items, ...) {
    if (!count || !items)
        return 0;
    // A null array counts as an empty list, whatever the count held before.
    if (!*items)
        *count = 0;
    va_list args;
    va_start(args, items);
    int n = 0;
    // The arguments are walked twice: once to count them, so that the array grows in one step, and
    // once to copy them. The end marker must be passed as a char pointer, because a plain 0 may
    // have another size in a variable argument list.
    while (va_arg(args, const char*))
        n++;
    va_end(args);
    if (n == 0)
        return 1;
    int first = *count;
    if (!growList(count, items, n))
        return 0;
    va_start(args, items);
    for (int i = 0; i < n; i++)
        strSet(&(*items)[first + i], va_arg(args, const char*));
    va_end(args);
    return 1;
}

int strListAddAll(int* count, char*** items, int n, char* const* vector) {
    // A list cannot be added to itself, because growing it may move the array that vector points
    // to.
    if (!count || !items || (vector && vector == *items))
        return 0;
    if (!*items)
        *count = 0;
    if (!vector || n <= 0)
        return 1;
    int first = *count;
    if (!growList(count, items, n))
        return 0;
    // A null entry in vector keeps its place as a null slot.
    for (int i = 0; i < n; i++)
        strSet(&(*items)[first + i], vector[i]);
    return 1;
}

int strListAddJoined(StringList* list, const char* first, const char* second, const char* third,
                     const char* fourth) {
    if (!list)
        return 0;
    char* joined = nullptr;
    // Starting from "" makes an item even when each piece is null.
    strSet(&joined, "");
    for (const char* piece : {first, second, third, fourth})
        if (piece)
            strAppend(&joined, piece);
    int added = joined && strListAdd(&list->count, &list->items, joined, (const char*)nullptr);
    strFree(&joined);
    return added;
}

// "a::b" split at ':' gives "a", "" and "b", and an empty text gives one empty part. Parts added
// before a failure stay in the list.
int strListSplit(int* count, char*** items, const char* text, char separator) {
    if (!count || !items || !text)
        return 0;
    if (!*items)
        *count = 0;
    for (const char* start = text;;) {
        const char* end = strchr(start, separator);
        size_t length = end ? (size_t)(end - start) : strlen(start);
        char* part = (char*)malloc(length + 1);
        // The part is allocated before the list grows, so a failure of either leaves no unfilled
        // slot behind.
        if (!part || !growList(count, items, 1)) {
            free(part);
            return 0;
        }
        memcpy(part, start, length);
        part[length] = '\0';
        (*items)[*count - 1] = part;
        if (!end)
            return 1;
        start = end + 1;
    }
}

// Later items move down one place and keep their order. The array is not reallocated, so its
// address stays valid.
int strListRemoveAt(int index, int* count, char** items) {
    if (!count || !items || index < 0 || index >= *count)
        return 0;
    free(items[index]);
    for (int i = index; i < *count - 1; i++)
        items[i] = items[i + 1];
    items[*count - 1] = nullptr;
    (*count)--;
    return 1;
}

void strListFree(int* count, char*** items) {
    if (!count || !items)
        return;
    if (*items)
        for (int i = 0; i < *count; i++)
            free((*items)[i]);
    free(*items);
    *items = nullptr;
    *count = 0;
}

// Appends to what the holder already has, so start from a null holder to get the arguments alone.
char* joinArgs(char** holder, int n, char* const* vector) {
    if (!holder || !vector)
        return nullptr;
    for (int i = 0; i < n; i++) {
        if (i > 0)
            strAppend(holder, "\n");
        strAppend(holder, vector[i]);
    }
    return *holder;
}

// Only optionString is shown; an option's extraInfo is left out.
char* joinJvmOptions(char** holder, int n, const JavaVMOption* options) {
    if (!holder || !options)
        return nullptr;
    for (int i = 0; i < n; i++) {
        if (i > 0)
            strAppend(holder, "\n");
        strAppend(holder, options[i].optionString);
    }
    return *holder;
}

// When the platform call gives null, the holder keeps its old value.
char* getEnv(char** holder, const char* name) {
    if (!holder || !name || name == *holder)
        return nullptr;
    char* value = platformGetEnv(name);
    if (!value)
        return nullptr;
    char* result = strSet(holder, value);
    free(value);
    return result;
}

char* getModuleFileName(char** holder) {
    if (!holder)
        return nullptr;
    unsigned size = 256;
    char* scratch = nullptr;
    unsigned got = 0;
    do {
        size *= 2;
        char* grown = (char*)realloc(scratch, size + 1);
        if (!grown) {
            free(scratch);
            return nullptr;
        }
        scratch = grown;
        got = platformGetModuleFileName(scratch, size);
        // The buffer has one byte more than the size passed on, so this write stays inside even
        // when the name fills it.
        scratch[size] = '\0';
    } while (got == size);
    // A completely filled buffer counts as cut short and is doubled, starting at 512. A result of
    // 0 is a failure and leaves the holder as it was.
    if (got == 0) {
        free(scratch);
        return nullptr;
    }
    scratch[got] = '\0';
    char* result = strSet(holder, scratch);
    free(scratch);
    return result;
}
