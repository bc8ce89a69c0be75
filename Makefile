# The two commands of the README, and a few more for developers.
BUILD ?= build
JOBS ?= $(shell nproc)
# The public corpora the tests and the fuzzers read where they are there.
CORPUS ?= $(abspath ../shared/corpus)

.PHONY: all deps build run test sanitize-test release fuzz lint format clean assets

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORDINEL_CORPUS_DIR=$(CORPUS)
	cmake --build $(BUILD) -j $(JOBS)

# The data files are opened by relative name, so the program runs from their folder.
run: build
	cd assets && ../$(BUILD)/ordinel

# The tests' temporary files go in a folder of their own, which they must leave empty.
TEST_TMP = $(abspath $(BUILD))/test-tmp
test: build
	rm -rf $(TEST_TMP) && mkdir -p $(TEST_TMP)
	cd $(BUILD) && TMPDIR=$(TEST_TMP) ctest --output-on-failure -j $(JOBS)
	@scripts/left-empty.sh $(TEST_TMP)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORDINEL_SANITIZE=ON -DORDINEL_BENCH=OFF \
	  -DORDINEL_CORPUS_DIR=$(CORPUS)
	cmake --build build-asan -j $(JOBS)
	rm -rf build-asan/test-tmp && mkdir -p build-asan/test-tmp
	cd build-asan && TMPDIR=$(CURDIR)/build-asan/test-tmp ctest --output-on-failure -j $(JOBS)
	@scripts/left-empty.sh build-asan/test-tmp

# The libFuzzer targets, built with clang in a folder of their own, each run for FUZZ_SECONDS from
# the seeds in tests/corpus/ and the public corpus beside the checkout.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = bmp midi soundfont page_query bmp_header picture_effects subset_tune arguments
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DORDINEL_FUZZ=ON -DORDINEL_TESTS=OFF -DORDINEL_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	ORDINEL_CORPUS_DIR=$(CORPUS) scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# A packager's build: everything (tests and benchmarks too) at -O3 with GCC and with clang, warnings
# still errors.
release: deps
	cmake -S . -B build-release-gcc -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc \
	  -DCMAKE_CXX_COMPILER=g++
	cmake --build build-release-gcc -j $(JOBS)
	cmake -S . -B build-release-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-release-clang -j $(JOBS)

# Static checks of the program's own code; any finding fails. The folders are matched from the
# checkout's root, so that a checkout whose own path holds one of their names checks no more.
LINT_DIRS = app shell display image effects platform tools
# The checkout's path as a regular expression, for clang-tidy's file and header filters.
ROOT_RE = $(shell printf '%s' '$(CURDIR)' | sed 's/[][\\.*^$$+?(){}|]/\\&/g')
LINT_RE = ^$(ROOT_RE)/($(subst $(eval) ,|,$(strip $(LINT_DIRS))))/
# The page's entry point is compiled only by Emscripten, so it is in no compile database here; the
# npm packages' own sources beside it are not ours.
CPPCHECK_DIRS = $(LINT_DIRS) web
SHELL_SCRIPTS = $(wildcard scripts/*.sh tests/*.sh bench/*.sh) .ci/run
lint: build
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	shellcheck $(SHELL_SCRIPTS)
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet -header-filter='$(LINT_RE)' '$(LINT_RE)' >$(BUILD)/clang-tidy.log 2>&1; ! grep -E 'warning:|error:' $(BUILD)/clang-tidy.log
	cppcheck --enable=warning,performance,portability --std=c++20 --inline-suppr --quiet --error-exitcode=1 -I . \
	  -i web/node_modules $(wildcard $(CPPCHECK_DIRS))

# Rewrites the data files in assets/ from their generator.
assets: build
	$(BUILD)/make-assets

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-release-gcc build-release-clang build-fuzz build-win32 build-win64 \
	  build-web build-deb

.PHONY: windows windows-dist windows-test

# The Windows executables, cross-compiled with MinGW-w64: build-win32/ordinel.exe (32-bit, the
# program's own target) and build-win64/ordinel.exe.
windows:
	@scripts/install-deps.sh windows
	cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build build-win32 -j $(JOBS)
	cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build build-win64 -j $(JOBS)

# One zip a target, out/ordinel-win32.zip and out/ordinel-win64.zip: a folder with the program
# and the data files beside it, where a double-click starts it.
windows-dist: windows
	scripts/windows-dist.sh out build-win32 build-win64

# Both zips under Wine, unpacked and run as a user gets them; a 32-bit Wine that could not be
# installed skips its runs. Installing it adds the i386 architecture to dpkg and may upgrade host
# packages (libc6 among them) to the versions its 32-bit libraries need. Where the Linux build is
# there (make build), the frames and the window's pixels are compared with its own too.
FRAME_CHECK = $(wildcard $(BUILD)/tests/frame_check)
RENDER = $(wildcard $(BUILD)/ordinel-render)
windows-test: windows-dist
	@scripts/install-deps.sh wine
	tests/wine_test.sh $(if $(FRAME_CHECK),--frames $(FRAME_CHECK)) $(if $(RENDER),--render $(RENDER)) \
	  out/ordinel-win64.zip out/ordinel-win32.zip

.PHONY: web web-run web-dist web-test

# The demo for a browser tab, in build-web/: index.html, the program's .js and .wasm with its data
# files, the FluidSynth module beside it and the SoundFont cut down to what the tune plays, with
# Ogg Vorbis samples (and the larger FluidSynth module that decodes them itself, for browsers that
# cannot); the big ones packed with gzip as well.
# Emscripten's tools need Debian's acorn on the module path under this Node.js.
WEB = build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs
web:
	@scripts/install-deps.sh web
	PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 scripts/npm.sh ci --prefix web --no-audit --no-fund
	$(WEB_ENV) emcmake cmake -S . -B $(WEB)/cmake -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(WEB)/cmake -j $(JOBS)
	cp web/node_modules/js-synthesizer/externals/libfluidsynth-2.4.6.js $(WEB)/libfluidsynth.js
	cp web/node_modules/js-synthesizer/externals/libfluidsynth-2.4.6-with-libsndfile.js \
	  $(WEB)/libfluidsynth-sf3.js
	@scripts/install-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target ordinel-soundfont-subset ordinel-render
	scripts/web-soundfont.sh $(BUILD) assets/music.mid $(WEB)/ordinel.sf3
	scripts/web-pack.sh $(WEB)
	@# The preview a shared link shows: the tunnel's title plate, as the renderer draws it.
	$(BUILD)/ordinel-render tunnel --tick 5000 --frames 201 --seed 20061 --assets assets \
	  --out $(WEB)/cmake/preview >/dev/null
	cp $(WEB)/cmake/preview/screen-0200.png $(WEB)/preview.png

# Serves build-web on this machine only and prints the address.
WEB_PORT ?= 8640
web-run: web
	@echo "Ordinel: http://127.0.0.1:$(WEB_PORT)/"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB) $(WEB_PORT)

# out/ordinel-web.zip: the page's files for any static web server.
web-dist: web
	scripts/web-dist.sh $(WEB) out/ordinel-web.zip

# The page in headless Chromium, against the native renderer's frames, and its main cases in
# Firefox ESR and WebKitGTK as well.
web-test: web build
	node web/tests/web_test.mjs $(WEB) $(BUILD)
	node web/tests/engine_test.mjs $(WEB) $(BUILD)

.PHONY: deb deb-test

# out/ordinel_VERSION_ARCH.deb, the program as a Debian package (see scripts/make-deb.sh).
deb: deps
	@scripts/install-deps.sh deb
	scripts/make-deb.sh out build-deb

# lintian with no error, then the package installed with apt-get, started from / and removed again
# (needs root; see tests/deb_test.sh).
deb-test: deb
	deb=$$(ls -t out/ordinel_*.deb | head -n1) && lintian --fail-on error "$$deb" && \
	  tests/deb_test.sh "$$deb"
