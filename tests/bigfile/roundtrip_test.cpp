// Random folder trees packed with every version and method read back identical, whole and in slices.
#include <random>

#include "bftest.h"

namespace {

using bftest::BigFileTest;

// Builds eight archives, one for each pairing of version and method, and reads the members of each
// back before the next is mounted. All random choices come from one generator with a fixed seed,
// so a failing archive comes up again on the next run; adding or removing a draw shifts the ones
// after it.
TEST_F(BigFileTest, RandomTreesReadBackIdenticalWithEveryVersionAndMethod) {
    std::mt19937 rng(12345);
    const bf::PackMethod methods[] = {bf::PackMethod::Store, bf::PackMethod::Lzw, bf::PackMethod::Scramble,
                                      bf::PackMethod::Auto};
    int archive = 0;
    Start();
    for (int version : {0, 1}) {
        for (bf::PackMethod method : methods) {
            std::vector<bftest::Member> members;
            const uint32_t chunk = 500 + rng() % 3000;
            const int count = 3 + int(rng() % 8);
            for (int i = 0; i < count; ++i) {
                std::string name = "A";
                name.append(std::to_string(archive));
                for (int depth = int(rng() % 3); depth > 0; --depth)
                    name.append("\\d").append(std::to_string(rng() % 3));
                name.append("\\file").append(std::to_string(i)).append(rng() % 2 ? ".bin" : "");
                // About one size in four is an exact multiple of the chunk, so the last chunk is
                // full: a chunk of 800 gives 800, 1600 or 2400.
                size_t size = rng() % 4 == 0 ? chunk * (1 + rng() % 3) : rng() % 9000;
                std::string data = rng() % 3 ? bftest::Content(size, rng()) : std::string(size, char(rng()));
                members.push_back({name, data, method, chunk});
            }
            ASSERT_EQ(Mount(std::string(1, 't').append(std::to_string(archive++)).append(".cbf"), members, version),
                      BF_OK);
            for (const auto& m : members) {
                // The largest member is 3 * 3499 = 10497 bytes, so the first slice takes any
                // member in one read.
                for (uint32_t slice : {1u << 20, 1u, 13u, 1023u})
                    ASSERT_TRUE(bftest::Same(ReadMember(m.name.c_str(), slice), m.data))
                        << m.name << " version " << version << " method " << int(method) << " slice " << slice;
            }
        }
    }
}

}  // namespace
