/*
 * Checks how VARIANTs are cleared, copied and copied through references, using a FakeDispatch
 * whose count stands at 1 while no VARIANT holds it. Each test sets a type code and payload, makes
 * the call, then checks the result code, the payload and the count. The variants are reused from
 * step to step, so an expected count depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/fake_dispatch.h"
#include "support/variants.h"

namespace {

using test_support::FakeDispatch;

using test_support::raw::Make;
using test_support::raw::Object;
using test_support::raw::Text;

TEST(VariantClear, LetsGoOfWhatItOwnsAndForgetsReferences) {
  FakeDispatch object;
  VARIANT v = Object(object);
  ASSERT_EQ(object.refs, 2u);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(object.refs, 1u);

  IDispatch* pointer = &object;
  v.vt = VT_DISPATCH | VT_BYREF;
  v.ppdispVal = &pointer;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(object.refs, 1u);  // a reference owns nothing

  v = Text("x");
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  // 0x7F has no flag bits, so it is the base code itself that is refused.
  v.vt = 0x7F;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

TEST(VariantCopy, DuplicatesTextAndAddsAReference) {
  VARIANT text = Text("abc");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  // Different pointers mean two separate strings, which is why `copy` and `text` can each be
  // cleared.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"abc");

  FakeDispatch object;
  VARIANT ref = Object(object);
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);  // the text in `copy` is freed first
  EXPECT_EQ(copy.pdispVal, &object);
  // One for the fake itself, one for `ref` and one for `copy`.
  EXPECT_EQ(object.refs, 3u);
  ASSERT_EQ(VariantCopy(&ref, &ref), S_OK);  // onto itself: no reference added
  EXPECT_EQ(object.refs, 3u);
  VARIANT none;
  VariantInit(&none);
  none.vt = VT_DISPATCH;  // a null object is copied as it is
  ASSERT_EQ(VariantCopy(&copy, &none), S_OK);
  EXPECT_EQ(copy.vt, VT_DISPATCH);
  EXPECT_EQ(copy.pdispVal, nullptr);
  // Overwriting `copy` gave back its reference, 3 to 2, and the null object added none.
  EXPECT_EQ(object.refs, 2u);
  // Makes `copy` hold the object again, so the count is 3 for the refused copies below and for the
  // final clears.
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
  LONG target = 5;  // a reference is copied as a reference, not as the value it points at
  VARIANT pointer = Make(static_cast<VARTYPE>(VT_BYREF | VT_I4));
  pointer.plVal = &target;
  VARIANT alias = Make(VT_EMPTY);
  ASSERT_EQ(VariantCopy(&alias, &pointer), S_OK);
  EXPECT_EQ(alias.vt, VT_BYREF | VT_I4);
  EXPECT_EQ(alias.plVal, &target);
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x7F;  // a destination that cannot be cleared takes nothing
  EXPECT_EQ(VariantCopy(&bad, &ref), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopyInd(&bad, &ref), DISP_E_BADVARTYPE);
  // Still 3: neither refused copy took a reference from `ref`.
  EXPECT_EQ(object.refs, 3u);
  VariantClear(&copy);
  VariantClear(&ref);
  VariantClear(&text);
  EXPECT_EQ(object.refs, 1u);
}

TEST(VariantCopyInd, CopiesTheValueThatAReferencePointsAt) {
  LONG number = 42;
  double real = 2.5;
  VARIANT_BOOL flag = VARIANT_TRUE;
  BSTR text = test_support::NewText("Surface");
  FakeDispatch object;
  IDispatch* pointer = &object;
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_I4;
  inner.lVal = 7;
  // The same value as in `inner`, so both VARIANT rows of the table expect 7.
  LONG seven = 7;
  VARIANT innerReference;  // a variant that is itself a reference
  VariantInit(&innerReference);
  innerReference.vt = VT_I4 | VT_BYREF;
  innerReference.plVal = &seven;

  // One row: the source's type code, the address it refers to, and the type the copy must have
  // once the reference is followed.
  struct Case {
    VARTYPE vt;
    void* target;
    VARTYPE expected;
  };
  const Case cases[] = {
      {VT_I4 | VT_BYREF, &number, VT_I4},        {VT_R8 | VT_BYREF, &real, VT_R8},
      {VT_BOOL | VT_BYREF, &flag, VT_BOOL},      {VT_BSTR | VT_BYREF, &text, VT_BSTR},
      {VT_DISPATCH | VT_BYREF, &pointer, VT_DISPATCH}, {VT_VARIANT | VT_BYREF, &inner, VT_I4},
      {VT_VARIANT | VT_BYREF, &innerReference, VT_I4},
  };
  for (const Case& c : cases) {
    VARIANT src;
    VariantInit(&src);
    src.vt = c.vt;
    // `byref` shares its storage with the typed pointer members, so this one assignment serves
    // every row.
    src.byref = c.target;
    VARIANT dest;
    VariantInit(&dest);
    ASSERT_EQ(VariantCopyInd(&dest, &src), S_OK) << c.vt;
    EXPECT_EQ(dest.vt, c.expected);
    switch (c.expected) {
      // Three rows end as VT_I4: the direct reference reads `number`, 42, and the two that go
      // through a VARIANT read 7.
      case VT_I4: EXPECT_EQ(dest.lVal, c.vt == (VT_I4 | VT_BYREF) ? 42 : 7); break;
      case VT_R8: EXPECT_EQ(dest.dblVal, 2.5); break;
      case VT_BOOL: EXPECT_EQ(dest.boolVal, VARIANT_TRUE); break;
      case VT_BSTR:
        EXPECT_NE(dest.bstrVal, text);
        EXPECT_EQ(std::u16string(dest.bstrVal), u"Surface");
        break;
      // The fake's own reference plus the one `dest` holds until it is cleared below.
      case VT_DISPATCH: EXPECT_EQ(object.refs, 2u); break;
      default: break;
    }
    VariantClear(&dest);
  }
  EXPECT_EQ(object.refs, 1u);
  SysFreeString(text);
}

// With one VARIANT as both arguments, the value has to be fetched before the destination is
// overwritten. The string referred to stays the test's own, so both it and the new copy are freed.
TEST(VariantCopyInd, DestinationMayBeTheSource) {
  BSTR text = test_support::NewText("Level");
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR | VT_BYREF;
  v.pbstrVal = &text;
  ASSERT_EQ(VariantCopyInd(&v, &v), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_NE(v.bstrVal, text);
  EXPECT_EQ(std::u16string(v.bstrVal), u"Level");
  VariantClear(&v);
  SysFreeString(text);

  // Without a reference to follow, copying onto itself must leave the text readable.
  VARIANT same = Text("kept");
  ASSERT_EQ(VariantCopyInd(&same, &same), S_OK);
  EXPECT_EQ(std::u16string(same.bstrVal), u"kept");
  VariantClear(&same);
}

TEST(VariantCopyInd, RefusesUnknownTypeCodesAndClearsTheDestinationFirst) {
  FakeDispatch object;
  VARIANT dest = Object(object);
  VARIANT src;
  VariantInit(&src);
  src.vt = 0x7F;
  EXPECT_EQ(VariantCopyInd(&dest, &src), DISP_E_BADVARTYPE);
  src.vt = VT_EMPTY | VT_BYREF;
  EXPECT_EQ(VariantCopyInd(&dest, &src), DISP_E_BADVARTYPE);
  // 0x1000 lies outside both VT_TYPEMASK and VT_BYREF, so the code is refused although its base,
  // VT_I4, is valid.
  src.vt = VT_I4 | 0x1000;  // VT_VECTOR, a flag that no VARIANT carries (oleaut32 alike)
  EXPECT_EQ(VariantCopyInd(&dest, &src), DISP_E_BADVARTYPE);

  src.vt = VT_I2;
  src.iVal = -5;
  ASSERT_EQ(VariantCopyInd(&dest, &src), S_OK);
  EXPECT_EQ(object.refs, 1u);  // the old object was let go
  EXPECT_EQ(dest.vt, VT_I2);
  EXPECT_EQ(dest.iVal, -5);

  // A VARIANT reference may lead to a plain reference, not to another VARIANT reference.
  LONG number = 7;
  // The chain is `src` to `nested` to `plain` to `number`: two VARIANT references in a row, one
  // more than is followed.
  VARIANT plain;
  VariantInit(&plain);
  plain.vt = VT_I4 | VT_BYREF;
  plain.plVal = &number;
  VARIANT nested;
  VariantInit(&nested);
  nested.vt = VT_VARIANT | VT_BYREF;
  nested.pvarVal = &plain;
  src.vt = VT_VARIANT | VT_BYREF;
  src.pvarVal = &nested;
  EXPECT_EQ(VariantCopyInd(&dest, &src), E_INVALIDARG);
  // Nor to a variant of a type code that no variant may carry.
  VARIANT odd;
  VariantInit(&odd);
  odd.vt = 0x7F;
  // The same 0x7F gives DISP_E_BADVARTYPE when `src` carries it itself, but E_INVALIDARG when it
  // is found behind a reference.
  src.pvarVal = &odd;
  EXPECT_EQ(VariantCopyInd(&dest, &src), E_INVALIDARG);
}

}  // namespace
