/*
 * Checks the cipher that seals byte strings into self-contained boxes, from the box layout through
 * failed opens to the keyed hash. Keys are a repeated character, so two tests' ciphers with the
 * same fill share a key, while a different fill stands for a foreign key. Most tests seal a text,
 * sometimes damage, shorten or open the box under another key, and then compare the plain text or
 * the error code. `ContentCipher::open` serves as the reference for `Opener`, which is fed many
 * boxes through one object so that anything left over from an earlier box would show.
 */
#include "CipherError.h"
#include "ContentCipher.h"
#include "EncryptionKeyError.h"
#include "SealedBox.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds a key of exactly the accepted size, so tests that are not about key length never fail on
// it.
QByteArray fixedKey(char fill) { return QByteArray(ContentCipher::kKeySize, fill); }

// Turns a refusal into a value that can be compared. Only `CipherError` is caught; an exception of
// another type passes through and fails the test by itself.
CipherError::Code openError(const ContentCipher& cipher, const QByteArray& box) {
    try {
        cipher.open(box);
    } catch (const CipherError& error) {
        return error.code();
    }
    // Reached only when `open` returned normally. The code returned next is just a filler for the
    // signature, and it is not one that callers here expect, so their comparison fails as well.
    ADD_FAILURE() << "open did not fail";
    return CipherError::Code::sealFailed;
}

}  // namespace

TEST(ContentCipherTest, BoxIsNonceCiphertextTagAndOpensAgain) {
    const ContentCipher cipher(fixedKey('k'));
    const QByteArray plaintext("Grüezi mitenand");
    const QByteArray box = cipher.seal(plaintext);

    // The 28 extra bytes are a 12-byte nonce in front and a 16-byte tag at the end. In UTF-8 the
    // text takes 16 bytes, since the ü needs two, so the box has 44. This is an ASSERT because the
    // slices below need a box of at least that length.
    ASSERT_EQ(box.size(), plaintext.size() + 28);
    const SealedBox parsed = sealedBox(box);
    EXPECT_EQ(parsed.nonce().size(), 12);
    EXPECT_EQ(parsed.ciphertext().size(), plaintext.size());
    EXPECT_EQ(parsed.tag().size(), 16);
    EXPECT_EQ(parsed.nonce(), QByteArrayView(box).first(12));
    EXPECT_EQ(parsed.tag(), QByteArrayView(box).last(16));
    EXPECT_NE(parsed.ciphertext(), QByteArrayView(plaintext));

    EXPECT_EQ(cipher.open(box), plaintext);
    EXPECT_EQ(cipher.openString(box), QString::fromUtf8(plaintext));
}

TEST(ContentCipherTest, EmptyPlaintextGivesShortestBox) {
    const ContentCipher cipher(fixedKey('k'));
    const QByteArray box = cipher.seal(QByteArray());
    ASSERT_EQ(box.size(), 28);
    EXPECT_TRUE(cipher.open(box).isEmpty());
    // Qt compares a null and an empty `QString` as equal, so this holds whichever of the two
    // `openString` returns.
    EXPECT_EQ(cipher.openString(box), QString());
}

TEST(ContentCipherTest, BoxShorterThan28BytesIsTooShort) {
    const ContentCipher cipher(fixedKey('k'));
    const QByteArray box = cipher.seal(QByteArray());
    // 27 is one byte less than the box of an empty text, so it pins the boundary; 12 would hold a
    // nonce and nothing more. The size error must come before any authentication result.
    for (qsizetype length : {0, 1, 12, 27}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(openError(cipher, box.first(length)), CipherError::Code::incorrectParameterSize);
        EXPECT_THROW(sealedBox(box.first(length)), CipherError);
    }
}

TEST(ContentCipherTest, AnyChangedByteFailsAuthentication) {
    const ContentCipher cipher(fixedKey('k'));
    const QByteArray box = cipher.seal("abc");
    // The box has 31 bytes, so the loop damages the nonce (0 to 11), the ciphertext (12 to 14) and
    // the tag (15 to 30) in turn.
    for (qsizetype index = 0; index < box.size(); ++index) {
        SCOPED_TRACE(index);
        QByteArray damaged = box;
        // XOR with a nonzero mask changes the byte whatever its value, which overwriting it with a
        // constant would not guarantee.
        damaged[index] = static_cast<char>(damaged[index] ^ 0x01);
        EXPECT_EQ(openError(cipher, damaged), CipherError::Code::authenticationFailure);
    }
}

// One opener for a run of boxes answers each as open() does, whatever came before it: a box
// that fails does not spoil the next, and each box is opened under its own nonce.
TEST(ContentCipherTest, OpenerAnswersEveryBoxOfARunAsOpenDoes) {
    const ContentCipher cipher(fixedKey('k'));
    const ContentCipher other(fixedKey('o'));
    // Takes the box by value, so the write detaches the copy and the original stays intact for the
    // later cases that use it again.
    auto flipped = [](QByteArray box, qsizetype index) {
        box[index] = static_cast<char>(box[index] ^ 0x01);
        return box;
    };
    const QByteArray shortText = cipher.seal("kurz");
    const QByteArray longText = cipher.seal(QByteArray(5000, 'L') + "ende");
    struct Case {
        const char* name;
        QByteArray box;
    };
    // The order matters: good boxes follow refused ones, and the short text returns after the long
    // one. Index 2000 lies within the 5004 ciphertext bytes of the long box, which start at index
    // 12.
    const Case cases[] = {
        {"short text", shortText},
        {"empty text", cipher.seal(QByteArray())},
        {"one block", cipher.seal(QByteArray(16, 'b'))},
        {"a block and a byte", cipher.seal(QByteArray(17, 'c'))},
        {"changed tag", flipped(shortText, shortText.size() - 1)},
        {"long text after a failure", longText},
        {"changed ciphertext", flipped(longText, 2000)},
        {"changed nonce", flipped(shortText, 0)},
        {"the same text again", shortText},
        {"another key", other.seal("kurz")},
        {"too short", shortText.first(27)},
        {"empty", QByteArray()},
        {"long text last", longText},
    };
    // Two openers, so that the copying and the in-place calls each see an unbroken run of their
    // own.
    ContentCipher::Opener opener(cipher);
    ContentCipher::Opener inPlace(cipher);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the reference call exactly one of these two is set. An empty optional equals no
        // value, so an opener that succeeds where `open` failed, or fails where it succeeded,
        // breaks a comparison below.
        std::optional<QByteArray> opened;
        std::optional<CipherError::Code> error;
        try {
            opened = cipher.open(c.box);
        } catch (const CipherError& e) {
            error = e.code();
        }
        try {
            EXPECT_EQ(opener.open(c.box), opened);
            EXPECT_FALSE(error) << "opened what open() refused";
        } catch (const CipherError& e) {
            EXPECT_EQ(e.code(), error);
        }
        try {
            EXPECT_EQ(inPlace.openInPlace(c.box).toByteArray(), opened);
            EXPECT_FALSE(error) << "opened in place what open() refused";
        } catch (const CipherError& e) {
            EXPECT_EQ(e.code(), error);
        }
    }
}

// A long run through one opener, as a page of the search index is opened: boxes of every
// length from empty to some kilobytes in a mixed order, short ones right after long ones, and
// every seventh with a changed tag or from another key. Each box gives its own plain text, at
// its own length, and each damaged one is refused.
TEST(ContentCipherTest, OpenerOpensALongRunInPlaceAndRefusesEachDamagedBox) {
    const ContentCipher cipher(fixedKey('k'));
    const ContentCipher other(fixedKey('o'));
    ContentCipher::Opener opener(cipher);
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        // Steps through the lengths out of order, all below 4100: 0, 977, 1954, 2931, 3908, then
        // 785. As 977 and 4100 have no common factor, no length repeats within the 600 rounds.
        const qsizetype length = (i * 977) % 4100;
        QByteArray plaintext(length, Qt::Uninitialized);
        // The alphabet starts one letter later in each round, so text left from the previous box
        // would not match even where the lengths overlap.
        for (qsizetype at = 0; at < length; ++at) plaintext[at] = char('a' + (at + i) % 26);
        QByteArray box = (i % 14 == 13 ? other : cipher).seal(plaintext);
        // `i % 16` counts back from the last byte, so the change always lands in the 16-byte tag,
        // and even an empty text's box is long enough. For i = 20 it hits the fifth byte from the
        // end.
        if (i % 14 == 6) box[box.size() - 1 - i % 16] = char(box[box.size() - 1 - i % 16] ^ 0x40);
        // Covers both kinds of bad box: remainder 6 of 14 has the changed tag, remainder 13 the
        // other key. Change the three conditions together.
        if (i % 7 == 6) {
            try {
                opener.openInPlace(box);
                ADD_FAILURE() << "opened a damaged box";
            } catch (const CipherError& e) {
                EXPECT_EQ(e.code(), CipherError::Code::authenticationFailure);
            }
        } else {
            EXPECT_EQ(opener.openInPlace(box), QByteArrayView(plaintext));
        }
    }
}

TEST(ContentCipherTest, SameTextSealsToDifferentBoxesThatBothOpen) {
    const ContentCipher cipher(fixedKey('k'));
    const QByteArray first = cipher.seal("same");
    const QByteArray second = cipher.seal("same");
    EXPECT_NE(first, second);
    EXPECT_NE(sealedBox(first).nonce(), sealedBox(second).nonce());
    EXPECT_EQ(cipher.open(first), "same");
    EXPECT_EQ(cipher.open(second), "same");
}

TEST(ContentCipherTest, BoxesDoNotOpenUnderAnotherKey) {
    const ContentCipher stored(fixedKey('k'));
    const ContentCipher ephemeral = ContentCipher::ephemeral();
    const ContentCipher otherEphemeral = ContentCipher::ephemeral();

    EXPECT_EQ(openError(stored, ephemeral.seal("x")), CipherError::Code::authenticationFailure);
    EXPECT_EQ(openError(ephemeral, stored.seal("x")), CipherError::Code::authenticationFailure);
    EXPECT_EQ(openError(otherEphemeral, ephemeral.seal("x")),
              CipherError::Code::authenticationFailure);
    // Shows that the refusals above come from the key and not from ephemeral boxes that never
    // open.
    EXPECT_EQ(ephemeral.open(ephemeral.seal("x")), "x");
}

TEST(ContentCipherTest, KeyMustBe32Bytes) {
    for (qsizetype length : {0, 16, 31, 33}) {
        SCOPED_TRACE(length);
        try {
            ContentCipher cipher(QByteArray(length, 'k'));
            ADD_FAILURE() << "accepted a key of " << length << " bytes";
        } catch (const EncryptionKeyError& error) {
            EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::invalidKeyLength);
            // For a wrong key length the status carries the number of bytes given.
            EXPECT_EQ(error.status(), length);
        }
    }
}

TEST(ContentCipherTest, InvalidUtf8OpensWithOneReplacementPerMaximalSubpart) {
    const ContentCipher cipher(fixedKey('k'));
    struct Case {
        const char* name;
        QByteArray bytes;
        std::u16string expected;
    };
    // A cut-off sequence that began validly gives one U+FFFD, as with F0 9F 98. After E0 the byte
    // 80 is not allowed, so E0 80 80 gives three. The literal before "A" is split because the hex
    // escape would otherwise take in the A. A literal converted to `QByteArray` ends at its first
    // zero byte, so a case containing one would need an explicit length.
    const Case cases[] = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated four-byte", "\xF0\x9F\x98" "A", u"\uFFFDA"},
        {"truncated at end", "x\xE2\x82", u"x\uFFFD"},
        {"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"bad second byte after E0", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
        {"Unicode example",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"valid around invalid", "\xC3\xA4\xFF\xF0\x9F\x98\x80", u"\u00E4\uFFFD\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = QString::fromStdU16String(c.expected);
        EXPECT_EQ(cipher.openString(cipher.seal(c.bytes)), expected);
    }
}

TEST(ContentCipherTest, KeyedHashIs64LowercaseHexAndDependsOnKeyAndParts) {
    const ContentCipher cipher(QByteArray::fromHex(
        "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
    // HMAC-SHA256 under that key of "text" + "hello", computed independently.
    const QString joined = cipher.hmacSHA256Hex(QByteArrayView("texthello"));
    EXPECT_EQ(joined,
              "9e6d9e89209cc6b36bcab5d19b5ed5456fa3fbc6db8f6d2e8efdc963c9d147c3");
    // The parts are hashed as one joined run of bytes without a separator, so where the text is
    // split does not show in the result.
    EXPECT_EQ(cipher.hmacSHA256Hex({QByteArrayView("text"), QByteArrayView("hello")}), joined);
    EXPECT_NE(ContentCipher(fixedKey('k')).hmacSHA256Hex(QByteArrayView("texthello")), joined);
}
